#pragma once
// The simulated phone's own contacts application, as small as it can be: a
// dialog that shows the contact the app asked to open and lets the person
// merge the contacts that look like it into it, or delete it. The edits go
// to the host's book in memory; the contacts file is never written.
#include <functional>
#include <string>

class QWidget;

namespace phonesim {

class SimulatedContactsHost;

// Opens the dialog (window-modal on `parent`) and calls done() when it closes.
void showContactDialog(QWidget* parent, SimulatedContactsHost& host, const std::string& id, std::function<void()> done);

}  // namespace phonesim

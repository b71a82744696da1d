#pragma once
// The faults the simulated phone host can be told to produce, per method or
// per uri, from code or from a JSON script:
//
//   {"faults": [{"method": "page", "fault": "error", "code": "io", "message": "Disk gone", "times": 1},
//               {"method": "measure", "uri": "sim:a.png", "fault": "missingDigest"},
//               {"fault": "accessChange", "afterPage": 2, "access": "denied"}]}
#include <QString>
#include <optional>
#include <vector>

namespace phonesim {

enum class AccessMode { Full, Limited, Denied, Unsupported };
std::optional<AccessMode> accessModeNamed(const QString& name);

struct Fault {
    enum class Kind {
        Error,            // an error reply with code and message
        NotImplemented,   // the empty reply
        NullReply,        // success with null
        WrongShape,       // success with a text where something else belongs
        Delay,            // the reply comes delayMs later
        StuckCursor,      // page: answers the cursor it was asked for, not done
        AccessChange,     // after page number afterPage (1 = the first) the access becomes `access`
        MissingDigest,    // measure: digest null
        NotANumber,       // page: the first item's size is NaN
        NegativeNumbers,  // page: every item's size, date and width are negative
        EmptyUri,         // page: the first item's uri is ""
        BombThumbnail,    // thumbnail/preview: a tiny PNG that declares a huge picture
        // delete: what the host reports (with `uri`: for that uri only)
        DeleteCancelled,    // the user cancelled the phone's confirmation
        DeleteFailed,       // the file stays and is reported failed
        DeleteUnverified,   // the file is moved and reported removed and unverified
        DeleteUnrequested,  // a uri that was not asked for is reported removed too
        DeleteRepeated,     // every removed uri is reported twice
    };
    Kind kind = Kind::Error;
    QString method;  // empty: any method
    QString uri;     // empty: any uri
    QString code = QStringLiteral("failed");
    QString message = QStringLiteral("Scripted failure");
    int delayMs = 0;
    int afterPage = 1;
    AccessMode access = AccessMode::Denied;
    int times = -1;  // how often it fires; -1 always
};

// Reads a script; an error text when it is not one.
std::optional<std::vector<Fault>> readFaultScript(const QByteArray& json, QString* error);

}  // namespace phonesim

#pragma once
// One contact as the phone host reports it, and the result of one scan.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/core/utils/Result.h"
#include "engine/Value.h"

namespace bn {

struct ContactRecord {
    QString id;          // the contact's identity everywhere (grouping, opening)
    QString name;        // may be empty or blank
    QStringList phones;  // host order
    QStringList emails;  // host order

    // The name as given when it is not blank, else "No name".
    QString displayName() const;
    // True when the name is blank, or when there is neither a phone nor an e-mail.
    bool incomplete() const;

    // Reads one item of the "scan" reply (protocol::ContactItem); a wrong
    // shape is a Type error.
    static Result<ContactRecord> fromMap(const engine::Value& map);

    bool operator==(const ContactRecord&) const = default;
};

struct ContactSnapshot {
    QString access;                    // the host's access text
    std::vector<ContactRecord> items;  // host order
};

}  // namespace bn

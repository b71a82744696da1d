/*
 * Turns a JSON fault script into a list of Fault values, in the script's order. Names are looked
 * up in fixed tables, and optional fields fall back to defaults. An unknown fault or access name
 * rejects the whole script, while keys that are not read here are ignored.
 */
#include "tools/phonesim/src/FaultScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace phonesim {

// The match is exact and case-sensitive: "Full" gives nullopt.
std::optional<AccessMode> accessModeNamed(const QString& name)
{
    static const std::pair<const char*, AccessMode> names[] = {{"full", AccessMode::Full},
                                                               {"limited", AccessMode::Limited},
                                                               {"denied", AccessMode::Denied},
                                                               {"unsupported", AccessMode::Unsupported}};
    for (const auto& [text, mode] : names)
        if (name == QLatin1String(text))
            return mode;
    return std::nullopt;
}

namespace {

std::optional<Fault::Kind> kindNamed(const QString& name)
{
    using K = Fault::Kind;
    // The script's words are not always the enumerator's name, such as "null" for NullReply and
    // "nan" for NotANumber. A new Kind needs a row here before a script can ask for it.
    static const std::pair<const char*, K> names[] = {
        {"error", K::Error},
        {"notImplemented", K::NotImplemented},
        {"null", K::NullReply},
        {"wrongShape", K::WrongShape},
        {"delay", K::Delay},
        {"stuckCursor", K::StuckCursor},
        {"accessChange", K::AccessChange},
        {"missingDigest", K::MissingDigest},
        {"nan", K::NotANumber},
        {"negative", K::NegativeNumbers},
        {"emptyUri", K::EmptyUri},
        {"bombThumbnail", K::BombThumbnail},
        {"deleteCancelled", K::DeleteCancelled},
        {"deleteFailed", K::DeleteFailed},
        {"deleteUnverified", K::DeleteUnverified},
        {"deleteUnrequested", K::DeleteUnrequested},
        {"deleteRepeated", K::DeleteRepeated},
    };
    for (const auto& [text, kind] : names)
        if (name == QLatin1String(text))
            return kind;
    return std::nullopt;
}

}  // namespace

// The error pointer must not be null, as it is written without a check; on success it is left
// untouched.
std::optional<std::vector<Fault>> readFaultScript(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that is not valid JSON gives a null document, so this test covers syntax errors too.
    if (!document.isObject() || !document.object().value(QStringLiteral("faults")).isArray()) {
        *error = QStringLiteral("The script must be an object with a \"faults\" list.");
        return std::nullopt;
    }
    std::vector<Fault> faults;
    for (const QJsonValue& entry : document.object().value(QStringLiteral("faults")).toArray()) {
        // An entry that is no object becomes an empty one, whose empty fault name matches no row
        // and is rejected below.
        const QJsonObject object = entry.toObject();
        const auto kind = kindNamed(object.value(QStringLiteral("fault")).toString());
        if (!kind) {
            *error = QStringLiteral("Unknown fault: %1").arg(object.value(QStringLiteral("fault")).toString());
            return std::nullopt;
        }
        Fault fault;
        fault.kind = *kind;
        fault.method = object.value(QStringLiteral("method")).toString();
        fault.uri = object.value(QStringLiteral("uri")).toString();
        // Passing the field's own value as the default keeps the text set in Fault when the key is
        // absent or not a text.
        fault.code = object.value(QStringLiteral("code")).toString(fault.code);
        fault.message = object.value(QStringLiteral("message")).toString(fault.message);
        // toInt() gives its default for anything but a whole number, so "times": "2" written as a
        // text means -1, which is always.
        fault.delayMs = object.value(QStringLiteral("delayMs")).toInt(0);
        fault.afterPage = object.value(QStringLiteral("afterPage")).toInt(1);
        fault.times = object.value(QStringLiteral("times")).toInt(-1);
        // An absent key keeps Denied, but a key that is present must name a mode; a value that is
        // not a text reads as "" and is refused.
        if (object.contains(QStringLiteral("access"))) {
            const auto mode = accessModeNamed(object.value(QStringLiteral("access")).toString());
            if (!mode) {
                *error = QStringLiteral("Unknown access: %1").arg(object.value(QStringLiteral("access")).toString());
                return std::nullopt;
            }
            fault.access = *mode;
        }
        faults.push_back(fault);
    }
    return faults;
}

}  // namespace phonesim

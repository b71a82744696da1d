/*
 * Turns phone numbers and e-mail addresses into text keys, so that duplicateContacts() can join
 * two contacts whose keys are equal. Both functions reduce the input to one spelling, check its
 * shape and answer none when it fails. The prefixes "phone:" and "email:" keep the two kinds apart
 * in the one map that holds them.
 */
#include "app/features/contacts/domain/ContactKeys.h"

#include <QRegularExpression>

namespace bn {

namespace {

// White space as the contact texts' origin understands it (ASCII spaces and
// the Unicode space characters), spelled out so it does not depend on the
// regular expression engine's idea of "\s".
#define BN_SPACE \
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
#define BN_NOT_SPACE_OR_AT   \
    "[^\\t\\n\\x{0B}\\f\\r " \
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}@]"

const QRegularExpression& extensionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:ext\\.?|x|#)" BN_SPACE "*([0-9]+)" BN_SPACE "*\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A" BN_NOT_SPACE_OR_AT "+@" BN_NOT_SPACE_OR_AT "+\\." BN_NOT_SPACE_OR_AT "+\\z"));
    return pattern;
}

#undef BN_SPACE
#undef BN_NOT_SPACE_OR_AT

QString asciiDigits(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

}  // namespace

// For example "0041 44 123 45 67 x12" loses "x12", leaves 0041441234567, drops the 00 and gives
// "phone:41441234567:12".
std::optional<QString> normalizedPhone(const QString& phone)
{
    QStringView number(phone);
    QString extension;
    const auto match = extensionPattern().match(phone);
    if (match.hasMatch()) {
        extension = match.captured(1);
        number = number.first(match.capturedStart(0));
    }
    QString digits = asciiDigits(number);
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    // Counted after the 00 is gone, so "0012345" has five digits left and gives no key.
    if (digits.size() < 7 || digits.size() > 15)
        return std::nullopt;
    QString key = QStringLiteral("phone:") + digits;
    if (match.hasMatch())
        key += QLatin1Char(':') + extension;
    return key;
}

std::optional<QString> emailKey(const QString& email)
{
    const QString address = email.trimmed().toLower();
    if (!emailPattern().match(address).hasMatch())
        return std::nullopt;
    return QStringLiteral("email:") + address;
}

}  // namespace bn

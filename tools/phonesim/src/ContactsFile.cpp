/*
 * Turns the address book's JSON into a ContactBook and back. Reading runs from the path to a
 * size-capped read, a nesting check, Qt's JSON parser and then a check of each item. The first
 * failure ends it through fail(), so a caller gets a complete book or nothing, never the items
 * read so far. Writing uses the same keys but checks nothing: a book with a repeated id is
 * written, and parseContacts() then refuses it.
 */
#include "tools/phonesim/src/ContactsFile.h"

#include <fcntl.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cerrno>
#include <cstring>

#include "base/CappedFile.h"
#include "base/Fd.h"
#include "base/JsonNesting.h"

namespace phonesim {

namespace {

// An empty list and a missing one differ: "emails": [] gives an empty vector, while an absent key
// gives an undefined value, which is no array, and so nullopt. One entry that is not a text
// rejects the whole list.
std::optional<std::vector<std::string>> texts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        out.push_back(entry.toString().toStdString());
    }
    return out;
}

QJsonArray textArray(const std::vector<std::string>& values)
{
    QJsonArray out;
    for (const auto& value : values)
        out.append(QString::fromStdString(value));
    return out;
}

// Lets each check end in a single return statement. The error pointer may be null, as it is by
// default, and the sentence is then dropped.
std::optional<ContactBook> fail(QString* error, const QString& sentence)
{
    if (error)
        *error = sentence;
    return std::nullopt;
}

}  // namespace

std::optional<ContactBook> parseContacts(const QByteArray& json, QString* error)
{
    // The file's shape never nests deeper than four levels.
    if (!bn::jsonNestingWithin(std::string_view(json.constData(), std::size_t(json.size())), 4))
        return fail(error, QStringLiteral("It nests lists or objects deeper than a contacts file does."));
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(error,
                    QStringLiteral("It is not valid JSON (%1 at byte %2).").arg(parse.errorString()).arg(parse.offset));
    // object() gives an empty object when the top level is a list, so the lookups below are
    // harmless and the condition rejects it.
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QStringLiteral("access")).isString()
        || !root.value(QStringLiteral("items")).isArray())
        return fail(error, QStringLiteral("It must be an object with an \"access\" text and an \"items\" list."));
    ContactBook book;
    // Kept as written, because the channel may report any text here; only its being a text is
    // checked.
    book.access = root.value(QStringLiteral("access")).toString().toStdString();
    QSet<QString> ids;
    const QJsonArray items = root.value(QStringLiteral("items")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An entry that is no object becomes an empty one here; the isObject() test below then
        // reports it.
        const QJsonObject item = items[i].toObject();
        auto phones = texts(item.value(QStringLiteral("phones")));
        auto emails = texts(item.value(QStringLiteral("emails")));
        const QJsonValue id = item.value(QStringLiteral("id"));
        // This must come before phones and emails are dereferenced below. The values themselves
        // are not judged, so an empty name passes. Messages count from 1: a bad items[0] is
        // reported as "Item 1".
        if (!items[i].isObject() || !id.isString() || !item.value(QStringLiteral("name")).isString() || !phones
            || !emails)
            return fail(error, QStringLiteral("Item %1 needs an \"id\" and a \"name\" text and \"phones\" and "
                                              "\"emails\" lists of texts.")
                                   .arg(i + 1));
        // Ids are compared as exact texts, so "1" and "01" are two different contacts.
        if (ids.contains(id.toString()))
            return fail(error, QStringLiteral("Item %1 repeats the id \"%2\".").arg(i + 1).arg(id.toString()));
        ids.insert(id.toString());
        book.items.push_back({id.toString().toStdString(), item.value(QStringLiteral("name")).toString().toStdString(),
                              std::move(*phones), std::move(*emails)});
    }
    return book;
}

std::optional<ContactBook> readContactsFile(const QString& path, QString* error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; such a
    // path is reported as notRegular after the read. O_NOFOLLOW makes the open fail when the last
    // part of the path is a symbolic link.
    const bn::fs::UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return fail(error,
                    QStringLiteral("It cannot be opened (%1).").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const bn::fs::CappedRead read = bn::fs::readCapped(fd.get(), kContactsFileCap);
    switch (read.problem) {
    case bn::fs::CappedRead::Problem::none:
        return parseContacts(QByteArray::fromStdString(read.text), error);
    case bn::fs::CappedRead::Problem::notRegular:
        return fail(error, QStringLiteral("It is not a regular file."));
    case bn::fs::CappedRead::Problem::tooLarge:
        return fail(error, QStringLiteral("It is larger than %1 MB.").arg(kContactsFileCap / (1024 * 1024)));
    // Leaves the switch for the message below, which takes the error number kept in the read
    // result, not the current errno.
    case bn::fs::CappedRead::Problem::failed:
        break;
    }
    return fail(error,
                QStringLiteral("It cannot be read (%1).").arg(QString::fromLocal8Bit(std::strerror(read.error))));
}

// The items keep the book's order, but QJsonObject sorts its keys, so each contact is written as
// emails, id, name, phones whatever the order below.
QByteArray contactsJson(const ContactBook& book)
{
    QJsonArray items;
    for (const auto& item : book.items)
        items.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(item.id)},
                                 {QStringLiteral("name"), QString::fromStdString(item.name)},
                                 {QStringLiteral("phones"), textArray(item.phones)},
                                 {QStringLiteral("emails"), textArray(item.emails)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("access"), QString::fromStdString(book.access)},
                                     {QStringLiteral("items"), items}})
        .toJson(QJsonDocument::Indented);
}

}  // namespace phonesim

/*
 * Carries the compare call both ways, the request with its entries and the reply with its list of
 * answers. A request is read leniently and falls back to defaults, while a reply is refused as a
 * whole when one answer has the wrong shape. An answer is either an error code or a digest with
 * its whole flag, and a non-empty error decides which.
 */
#include "protocol/LibraryComparison.h"

namespace protocol {

engine::Value LibraryCompareRequest::toValue() const
{
    engine::List list;
    list.reserve(entries.size());
    for (const SentLibraryEntry& entry : entries)
        list.push_back(entry.toValue());
    return engine::Map{{compare_key::entries, std::move(list)}, {compare_key::whole, whole}};
}

LibraryCompareRequest LibraryCompareRequest::fromValue(const engine::Value& arguments)
{
    LibraryCompareRequest request;
    if (const engine::Value* list = arguments.find(compare_key::entries); list && list->isList()) {
        request.entries.reserve(list->asList()->size());
        // An entry of the wrong shape still takes its place in the list, so answers, which are
        // matched by position, stay lined up with what was asked.
        for (const engine::Value& entry : *list->asList())
            request.entries.push_back(SentLibraryEntry::fromValue(entry));
    }
    if (const engine::Value* whole = arguments.find(compare_key::whole); whole && whole->isBool())
        request.whole = *whole->asBool();
    return request;
}

engine::Value ComparedFile::toValue() const
{
    if (!error.empty())
        return engine::Map{{compare_key::error, error}};
    return engine::Map{{compare_key::digest, digest}, {compare_key::whole, whole}};
}

Decoded<ComparedFile> ComparedFile::fromValue(const engine::Value& value)
{
    if (!value.isMap())
        return ShapeError{"A compared file must be a map"};
    ComparedFile file;
    // The error key is looked at first; when it is there, digest and whole are not read.
    if (const engine::Value* error = value.find(compare_key::error)) {
        // An empty code is refused because an empty error stands for success in ComparedFile.
        if (!error->isString() || error->asString()->empty())
            return ShapeError{"A compared file's \"error\" must be a code"};
        file.error = *error->asString();
        return file;
    }
    const engine::Value* digest = value.find(compare_key::digest);
    const engine::Value* whole = value.find(compare_key::whole);
    if (!digest || !digest->isString())
        return ShapeError{"A compared file's \"digest\" must be text"};
    if (!whole || !whole->isBool())
        return ShapeError{"A compared file's \"whole\" must be a boolean"};
    file.digest = *digest->asString();
    file.whole = *whole->asBool();
    return file;
}

Decoded<std::vector<ComparedFile>> readComparedFiles(const engine::Value& reply)
{
    const engine::List* list = reply.asList();
    if (!list)
        return ShapeError{"The compare reply must be a list"};
    std::vector<ComparedFile> files;
    files.reserve(list->size());
    for (const engine::Value& item : *list) {
        auto file = ComparedFile::fromValue(item);
        // The first bad answer ends the reading, and those already collected are dropped with it.
        if (!file)
            return file.error();
        // Moving the wrapper selects the overload of value() that gives the record up instead of
        // copying it.
        files.push_back(std::move(file).value());
    }
    return files;
}

engine::Value comparedFilesValue(const std::vector<ComparedFile>& files)
{
    engine::List list;
    list.reserve(files.size());
    for (const ComparedFile& file : files)
        list.push_back(file.toValue());
    return engine::Value(std::move(list));
}

}  // namespace protocol

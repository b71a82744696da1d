/*
 * Works out when an item was last used from the desktop's recent-files list and the item's access
 * time. refresh() loads the mount options and, when the list file has changed, its times;
 * lastUsed() then answers from those maps and the status it is given, so refresh() has to come
 * first. The result is unfiltered: plausibleOpened() is a separate step.
 */
#include "host/src/library/LastOpened.h"

#include <QByteArray>
#include <QDateTime>
#include <QXmlStreamReader>
#include <fstream>
#include <sstream>

#include "base/CappedFile.h"

namespace bnhost::library {

namespace {

constexpr std::size_t kMaxRecentBytes = 32u * 1024u * 1024u;

// A missing attribute arrives as empty text and gives none, as does an invalid date. Qt reads a
// time without an offset as local time.
std::optional<std::int64_t> isoTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

std::map<std::uint64_t, bool> readNoatimeMounts()
{
    std::map<std::uint64_t, bool> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options ...
        std::istringstream fields(line);
        std::string id, parent, dev, root, point, options;
        if (!(fields >> id >> parent >> dev >> root >> point >> options))
            continue;
        // The added commas let the first and last options match as whole words too: "rw,noatime"
        // becomes ",rw,noatime,". The key is the mount id that statx reports.
        const std::string padded = "," + options + ",";
        mounts[std::strtoull(id.c_str(), nullptr, 10)] = padded.find(",noatime,") != std::string::npos;
    }
    return mounts;
}

}  // namespace

std::optional<std::int64_t> laterOf(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

// With nowMs 1000, a time of 1000 is kept, while 0 and 1001 become none.
std::optional<std::int64_t> plausibleOpened(std::optional<std::int64_t> ms, std::int64_t nowMs)
{
    if (!ms || *ms <= 0 || *ms > nowMs)
        return std::nullopt;
    return ms;
}

DesktopLastUsed::DesktopLastUsed(std::string dataHome) : file_(std::move(dataHome) + "/recently-used.xbel") {}

void DesktopLastUsed::refresh(const StopCheck& stopped)
{
    // Read on each call, because a remount can change the options while the list file stays the
    // same.
    noatime_ = readNoatimeMounts();
    // The status is taken before the text, so a write in between leaves the older identity
    // remembered and the next refresh reads the list again. A missing file has an empty identity.
    const std::optional<ItemStatus> status = statusOf(file_);
    const std::string identity = status ? status->identity() : std::string();
    if (identity == fileIdentity_)
        return;
    const std::optional<std::string> text = bn::fs::readCappedFile(file_, kMaxRecentBytes);
    // A file that could not be read gives an empty map, so times is nullopt just for a stop, which
    // also drops the times held before.
    auto times = text ? parseRecentFiles(*text, stopped) : std::unordered_map<std::string, std::int64_t>{};
    recent_ = times ? std::move(*times) : std::unordered_map<std::string, std::int64_t>{};
    // Stopped half-way: nothing is remembered, so the next operation reads it.
    fileIdentity_ = text && times ? identity : std::string();
}

std::optional<std::int64_t> DesktopLastUsed::lastUsed(const std::string& path, const std::optional<ItemStatus>& status)
{
    std::optional<std::int64_t> recent;
    if (const auto found = recent_.find(path); found != recent_.end())
        recent = found->second;
    std::optional<std::int64_t> accessed;
    if (status) {
        // A mount that is not in the table counts as one that keeps access times.
        const auto mount = noatime_.find(status->mountId);
        const bool noatime = mount != noatime_.end() && mount->second;
        if (!noatime)
            accessed = status->accessed.milliseconds();
    }
    return laterOf(recent, accessed);
}

std::optional<std::unordered_map<std::string, std::int64_t>> DesktopLastUsed::parseRecentFiles(const std::string& xbel,
                                                                                               const StopCheck& stopped)
{
    std::unordered_map<std::string, std::int64_t> times;
    // Too large a document gives an empty map, which refresh() remembers as read; a stop gives
    // nullopt, so that reading is repeated.
    switch (checkXml(xbel, kRecentLimits, stopped)) {
    case XmlCheck::within:
        break;
    case XmlCheck::overLimit:
        return times;
    case XmlCheck::stopped:
        return std::nullopt;
    }
    // fromRawData does not copy, so xbel must outlive the reader.
    QXmlStreamReader xml(QByteArray::fromRawData(xbel.data(), static_cast<qsizetype>(xbel.size())));
    // atEnd() is also true after a parse error, so a damaged document keeps the times found up to
    // there.
    for (std::size_t tokens = 1; !xml.atEnd(); ++tokens) {
        if (tokens % 4096 == 0 && stopped && stopped())
            return std::nullopt;
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"bookmark")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QByteArray href = attributes.value(QStringLiteral("href")).toUtf8();
        if (!href.startsWith("file://"))
            continue;
        const QByteArray local = QByteArray::fromPercentEncoding(href.mid(7));
        if (local.isEmpty() || local.front() != '/')
            continue;
        const std::optional<std::int64_t> when = laterOf(isoTime(attributes.value(QStringLiteral("visited"))),
                                                         isoTime(attributes.value(QStringLiteral("modified"))));
        if (!when)
            continue;
        // A new path starts at 0, and of several bookmarks for one path the latest time wins.
        std::int64_t& slot = times[local.toStdString()];
        slot = std::max(slot, *when);
    }
    return times;
}

}  // namespace bnhost::library

/*
 * Reads two string values from a bundle's property list. The path overload opens the folder and
 * passes its descriptor on; the other reads the file and gives the text to plistStrings(), which
 * runs checkXml() before Qt parses anything. A failed step gives nullopt, while a missing key only
 * leaves its field empty.
 */
#include "host/src/library/BundleInfo.h"

#include <fcntl.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include "base/CappedFile.h"
#include "base/NoFollow.h"

namespace bnhost::library {

namespace {

constexpr std::size_t kMaxPlistBytes = 1024 * 1024;

}  // namespace

std::optional<std::map<std::string, std::string>> plistStrings(const std::string& text, const StopCheck& stopped)
{
    if (checkXml(text, kPlistLimits, stopped) != XmlCheck::within)
        return std::nullopt;
    // fromRawData makes no copy, so `text` must outlive the reader.
    QXmlStreamReader xml(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    if (!xml.readNextStartElement() || xml.name() != u"plist")
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict")
        return std::nullopt;
    std::map<std::string, std::string> values;
    std::optional<std::string> key;
    while (xml.readNextStartElement()) {
        if (stopped && stopped())
            return std::nullopt;
        if (xml.name() == u"key") {
            key = xml.readElementText().toStdString();
            continue;
        }
        if (xml.name() == u"string" && key) {
            values.emplace(*key, xml.readElementText().toStdString());
        } else {
            // Skipping the whole value keeps the keys of a nested dict out of the result.
            xml.skipCurrentElement();
        }
        // A key serves one value: key A followed by strings x and y gives A = x, and y is skipped.
        key.reset();
    }
    // A parse error also ends the loop above, so the values gathered until then are dropped.
    if (xml.hasError())
        return std::nullopt;
    return values;
}

std::optional<BundleInfo> readBundleInfo(int bundleFd, const StopCheck& stopped)
{
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer.
    const bn::fs::UniqueFd fd = bn::fs::openNoLinks(bundleFd, "Contents/Info.plist", O_RDONLY | O_NONBLOCK);
    if (!fd.valid())
        return std::nullopt;
    const std::optional<std::string> text = bn::fs::readCappedFile(fd.get(), kMaxPlistBytes);
    if (!text)
        return std::nullopt;
    const auto strings = plistStrings(*text, stopped);
    if (!strings)
        return std::nullopt;
    BundleInfo info;
    if (const auto it = strings->find("CFBundleIdentifier"); it != strings->end())
        info.identifier = it->second;
    if (const auto it = strings->find("CFBundleExecutable"); it != strings->end())
        info.executable = it->second;
    return info;
}

std::optional<BundleInfo> readBundleInfo(const std::string& bundlePath, const StopCheck& stopped)
{
    const bn::fs::UniqueFd fd = bn::fs::openNoLinks(AT_FDCWD, bundlePath, O_RDONLY | O_DIRECTORY);
    if (!fd.valid())
        return std::nullopt;
    return readBundleInfo(fd.get(), stopped);
}

}  // namespace bnhost::library

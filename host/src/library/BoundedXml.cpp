/*
 * Walks the text once, from one '<' to the next, and counts as it goes without building a tree.
 * checkXml() makes a Checker for one call; run() picks a helper by the characters after each '<',
 * and the helper moves at_ past that markup. The first result other than within ends the walk.
 * Names are not compared, so mismatched tags pass here.
 */
#include "host/src/library/BoundedXml.h"

#include <cstring>

namespace bnhost::library {

namespace {

// Must stay a power of two: startTag() uses kStopEvery - 1 as a bit mask.
constexpr std::size_t kStopEvery = 64 * 1024;

class Checker {
public:
    Checker(std::string_view text, const XmlLimits& limits, const StopCheck& stopped)
        : text_(text),
          limits_(limits),
          stopped_(stopped)
    {}

    XmlCheck run()
    {
        while (at_ < text_.size()) {
            if (askStop())
                return XmlCheck::stopped;
            // The search covers at most 64 KiB, so a long stretch without a '<' still comes back
            // to askStop().
            const void* open = std::memchr(text_.data() + at_, '<', std::min(text_.size() - at_, kStopEvery));
            if (!open) {
                at_ = std::min(text_.size(), at_ + kStopEvery);
                continue;
            }
            at_ = static_cast<std::size_t>(static_cast<const char*>(open) - text_.data());
            const std::string_view rest = text_.substr(at_);
            XmlCheck step = XmlCheck::within;
            // Comments and CDATA come before the plain "<!" test because they begin with it too;
            // in declaration() the "[" of a CDATA section would be refused.
            if (rest.starts_with("<!--"))
                skipPast("-->", 4);
            else if (rest.starts_with("<![CDATA["))
                skipPast("]]>", 9);
            else if (rest.starts_with("<?"))
                skipPast("?>", 2);
            else if (rest.starts_with("<!"))
                step = declaration();
            else if (rest.starts_with("</"))
                endTag();
            else
                step = startTag();
            if (step != XmlCheck::within)
                return step;
        }
        return XmlCheck::within;
    }

private:
    // Asked once per 64 KiB walked, wherever the walk is.
    bool askStop()
    {
        if (at_ < nextStop_)
            return false;
        nextStop_ = at_ + kStopEvery;
        return stopped_ && stopped_();
    }

    // `from` is the length of the opening, so its own characters cannot close it: in "<!-->" the
    // search starts after both dashes. With no end found, the rest of the text is skipped.
    void skipPast(std::string_view end, std::size_t from)
    {
        const std::size_t found = text_.find(end, at_ + from);
        at_ = found == std::string_view::npos ? text_.size() : found + end.size();
    }

    // "<!DOCTYPE ...>" and the like: an internal subset ("[") is refused.
    XmlCheck declaration()
    {
        char quote = 0;
        for (std::size_t i = at_ + 2; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                return XmlCheck::overLimit;
            } else if (c == '>') {
                at_ = i + 1;
                return XmlCheck::within;
            }
        }
        at_ = text_.size();
        return XmlCheck::within;
    }

    void endTag()
    {
        // A stray end tag leaves the depth at 0, since the unsigned count would wrap below it.
        if (depth_ > 0)
            --depth_;
        skipPast(">", 2);
    }

    // A start tag up to its ">" (which may also stand inside a quoted
    // value); every "=" outside quotes starts an attribute's value.
    XmlCheck startTag()
    {
        if (++elements_ > limits_.maxElements)
            return XmlCheck::overLimit;
        std::size_t attributes = 0;
        char quote = 0;
        for (std::size_t i = at_ + 1; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > limits_.maxAttributes)
                    return XmlCheck::overLimit;
            } else if (c == '>') {
                at_ = i + 1;
                // A tag ending in "/>" opens no level, and the test for it comes first so that the
                // depth is not raised. With a limit of 2, a self-closed element inside two open
                // ones passes; one left open makes the depth 3 and is refused.
                if (text_[i - 1] != '/' && ++depth_ > limits_.maxDepth)
                    return XmlCheck::overLimit;
                return XmlCheck::within;
            }
            if ((i & (kStopEvery - 1)) == 0 && stopped_ && stopped_())
                return XmlCheck::stopped;
        }
        at_ = text_.size();
        return XmlCheck::within;
    }

    std::string_view text_;
    const XmlLimits& limits_;
    const StopCheck& stopped_;
    std::size_t at_ = 0;
    std::size_t nextStop_ = 0;
    std::size_t elements_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace

XmlCheck checkXml(std::string_view text, const XmlLimits& limits, const StopCheck& stopped)
{
    return Checker(text, limits, stopped).run();
}

}  // namespace bnhost::library

#include "app/core/widgets/FittedText.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

namespace bn {

namespace {

constexpr qsizetype kKeptEnd = 12;  // characters of the end kept when the middle gives way

QStringList layoutLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        while (part.endsWith(u' '))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QString fitText(const QString& text, const QFont& font, int width, int maxLines)
{
    if (maxLines < 1 || width < 1)
        return text;
    const QStringList whole = layoutLines(text, font, width);
    if (whole.size() <= maxLines)
        return whole.join(u'\n');
    const QString end = text.right(std::min(kKeptEnd, text.size() / 3));
    const auto shortened = [&](qsizetype start) { return text.left(start) + QChar(0x2026) + end; };
    // The longest start that still fits (fewer characters never take more lines).
    qsizetype low = 0;
    qsizetype high = text.size() - end.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (layoutLines(shortened(middle), font, width).size() <= maxLines)
            low = middle;
        else
            high = middle - 1;
    }
    const QStringList fitted = layoutLines(shortened(low), font, width);
    if (fitted.size() <= maxLines)
        return fitted.join(u'\n');
    // Too narrow even for the kept end: one line cut at the end.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

QString fitPath(const QString& path, const QFont& font, int width, int maxLines)
{
    if (maxLines < 1 || width < 1 || layoutLines(path, font, width).size() <= maxLines)
        return fitText(path, font, width, maxLines);
    // The fewest leading components dropped that let the rest fit.
    for (qsizetype slash = path.indexOf(u'/', 1); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const QString tail = QChar(0x2026) + path.mid(slash);
        const QStringList lines = layoutLines(tail, font, width);
        if (lines.size() <= maxLines)
            return lines.join(u'\n');
    }
    return fitText(path, font, width, maxLines);
}

}  // namespace bn

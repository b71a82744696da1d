/*
 * Paints line icons chosen by an identifier string. Each icon is a small function that issues
 * strokes in grid units through Pen, a thin wrapper over QPainter. One table pairs identifiers
 * with these functions, and both the hash used for painting and the list of known names are built
 * from it, so a new icon needs a function and a table entry. Outline::paint maps the grid onto the
 * target, sets one round, unfilled pen and calls the function found, or a fallback for an unknown
 * identifier.
 */
#include "app/core/widgets/Outline.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <initializer_list>

namespace bn {
namespace {

// The drawing primitives, in grid units.
class Pen {
public:
    explicit Pen(QPainter& painter) : p_(painter) {}

    // Strokes the points as one path, so the corners between them get the pen's joins. With closed
    // set, closeSubpath turns the meeting of last and first point into a corner too, instead of
    // two line ends.
    void polyline(std::initializer_list<QPointF> points, bool closed = false)
    {
        QPainterPath path;
        bool first = true;
        for (const QPointF& point : points) {
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        if (closed)
            path.closeSubpath();
        p_.drawPath(path);
    }
    void line(QPointF a, QPointF b) { p_.drawLine(a, b); }
    void circle(QPointF centre, qreal radius)
    {
        const QPen pen = p_.pen();
        const qreal halfWidth = pen.widthF() / 2;
        if (radius >= halfWidth) {
            p_.drawEllipse(centre, radius, radius);
            return;
        }
        // A stroke wider than the circle covers the whole disc out to
        // radius + half the width; Qt's stroker would leave a hole there.
        const qreal outer = radius + halfWidth;
        QPen dot = pen;
        // The extra hundredth carries the stroke's inner edge just past the centre, so rounding
        // leaves no pinhole. With a pen width of 2 and a radius of 0.3, outer is 1.3, the
        // ellipse's radius 0.65 and the new width 1.313.
        dot.setWidthF(outer * 1.01);
        p_.setPen(dot);
        p_.drawEllipse(centre, outer / 2, outer / 2);
        // Later strokes of the same icon need the original width back.
        p_.setPen(pen);
    }
    void roundedRect(QPointF topLeft, QPointF bottomRight, qreal radius)
    {
        p_.drawRoundedRect(QRectF(topLeft, bottomRight), radius, radius);
    }
    // Angles in radians, clockwise from the positive x axis (y points down).
    void arc(QPointF topLeft, QPointF bottomRight, qreal start, qreal sweep)
    {
        QPainterPath path;
        const QRectF rect(topLeft, bottomRight);
        // QPainterPath counts degrees counter-clockwise, hence the minus signs. Without arcMoveTo,
        // arcTo would first draw a line from the path's origin to the start of the arc.
        path.arcMoveTo(rect, -qRadiansToDegrees(start));
        path.arcTo(rect, -qRadiansToDegrees(start), -qRadiansToDegrees(sweep));
        p_.drawPath(path);
    }
    void path(const QPainterPath& path) { p_.drawPath(path); }

private:
    QPainter& p_;
};

void checkMark(Pen& d, QPointF a, QPointF b, QPointF c) { d.polyline({a, b, c}); }

void home(Pen& d)
{
    d.polyline({{3, 10}, {12, 3}, {21, 10}});
    d.polyline({{5, 9}, {5, 21}, {10, 21}, {10, 14}, {14, 14}, {14, 21}, {19, 21}, {19, 9}});
}

void layers(Pen& d)
{
    d.polyline({{12, 3}, {21, 8}, {12, 13}, {3, 8}}, true);
    d.polyline({{3, 12}, {12, 17}, {21, 12}});
    d.polyline({{3, 16}, {12, 21}, {21, 16}});
}

void tune(Pen& d)
{
    // Each slider line is broken around its knob by the ring's radius of 2, so nothing shows
    // inside the unfilled ring. For the knob at (8, 6) the pieces run from x 4 to 6 and from 10 to
    // 20.
    for (const QPointF knob : {QPointF(8, 6), QPointF(16, 12), QPointF(10, 18)}) {
        d.line({4, knob.y()}, {knob.x() - 2, knob.y()});
        d.line({knob.x() + 2, knob.y()}, {20, knob.y()});
        d.circle(knob, 2);
    }
}

void contentCopy(Pen& d)
{
    d.roundedRect({9, 9}, {20, 20}, 2);
    // Left open on purpose: only the left and top edges of the rear sheet show, and nothing fills
    // the front one to hide a full outline.
    QPainterPath behind;
    behind.moveTo(5, 15);
    behind.lineTo(5, 6);
    behind.quadTo(5, 4, 7, 4);
    behind.lineTo(15, 4);
    d.path(behind);
}

void apps(Pen& d)
{
    d.roundedRect({4, 4}, {10.5, 10.5}, 1.5);
    d.roundedRect({13.5, 4}, {20, 10.5}, 1.5);
    d.roundedRect({4, 13.5}, {10.5, 20}, 1.5);
    d.roundedRect({13.5, 13.5}, {20, 20}, 1.5);
}

void folder(Pen& d) { d.polyline({{3, 5}, {9.5, 5}, {11.5, 7.5}, {21, 7.5}, {21, 19}, {3, 19}}, true); }

void description(Pen& d)
{
    d.polyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
    d.polyline({{14, 3}, {14, 8}, {19, 8}});
    d.line({9, 13}, {16, 13});
    d.line({9, 17}, {14, 17});
}

void history(Pen& d)
{
    // Starts at about -52 degrees, upper right, and sweeps about 307 degrees clockwise, which
    // leaves a gap of some 53 degrees across the top.
    d.arc({4, 4}, {20, 20}, -0.9, 5.35);
    d.polyline({{3, 5}, {3, 10}, {8, 10}});
    d.polyline({{12, 7}, {12, 12}, {15.5, 14}});
}

void schedule(Pen& d)
{
    d.circle({12, 12}, 8.3);
    d.polyline({{12, 7.5}, {12, 12}, {15, 14}});
}

void laptop(Pen& d)
{
    d.roundedRect({4.5, 5}, {19.5, 15.5}, 1.5);
    d.line({2.5, 19}, {21.5, 19});
    d.line({10.5, 17.5}, {13.5, 17.5});
}

void terminal(Pen& d)
{
    d.roundedRect({3, 4.5}, {21, 19.5}, 2.5);
    d.polyline({{7, 9.5}, {10, 12}, {7, 14.5}});
    d.line({12.5, 15}, {17, 15});
}

void search(Pen& d)
{
    d.circle({10.5, 10.5}, 6.5);
    // The handle begins just outside the lens, whose edge on this diagonal lies at 10.5 + 6.5 *
    // 0.707, about 15.1.
    d.line({15.3, 15.3}, {20.5, 20.5});
}

void refresh(Pen& d)
{
    // Mirror image of the arc and arrowhead in history, about x = 12; a change to one shape
    // usually belongs in the other.
    d.arc({4, 4}, {20, 20}, -1.31, 5.35);
    d.polyline({{21, 5}, {21, 10}, {16, 10}});
}

void chevronLeft(Pen& d) { d.polyline({{15, 5}, {8, 12}, {15, 19}}); }
void chevronRight(Pen& d) { d.polyline({{9, 5}, {16, 12}, {9, 19}}); }
void expandMore(Pen& d) { d.polyline({{5, 9}, {12, 16}, {19, 9}}); }

void arrowForward(Pen& d)
{
    d.line({4, 12}, {20, 12});
    d.polyline({{13, 5}, {20, 12}, {13, 19}});
}

void arrowOutward(Pen& d)
{
    d.line({6, 18}, {18, 6});
    d.polyline({{8, 6}, {18, 6}, {18, 16}});
}

void close(Pen& d)
{
    d.line({6, 6}, {18, 18});
    d.line({18, 6}, {6, 18});
}

void check(Pen& d) { checkMark(d, {4.5, 12.5}, {9.5, 17.5}, {19.5, 7}); }

void checkCircle(Pen& d)
{
    d.circle({12, 12}, 9);
    checkMark(d, {8, 12.3}, {10.8, 15}, {16.2, 9.2});
}

void info(Pen& d)
{
    d.circle({12, 12}, 9);
    d.line({12, 11}, {12, 16.5});
    // A radius this small takes the dot branch of circle when the stroke is wider than 0.6, giving
    // a solid point.
    d.circle({12, 7.5}, 0.3);
}

void lock(Pen& d)
{
    d.roundedRect({5, 10.5}, {19, 21}, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7);
    // These are Qt's own angles in degrees: from 180, the left end at (8, 7), a sweep of -180 goes
    // clockwise over the top to (16, 7). The legs then meet the body's upper edge at y 10.5.
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    d.path(shackle);
}

// The contour shared by both shield icons, symmetric about x = 12. It is returned as a path so
// that the checked variant can add its mark without repeating the points.
QPainterPath shieldPath()
{
    QPainterPath p;
    p.moveTo(12, 3);
    p.lineTo(19.5, 6);
    p.lineTo(19.5, 11.5);
    p.quadTo(19.5, 18, 12, 21);
    p.quadTo(4.5, 18, 4.5, 11.5);
    p.lineTo(4.5, 6);
    p.closeSubpath();
    return p;
}

void shieldOutlined(Pen& d) { d.path(shieldPath()); }

void shieldChecked(Pen& d)
{
    d.path(shieldPath());
    checkMark(d, {8.8, 12}, {11, 14.2}, {15.4, 9.8});
}

void deleteOutline(Pen& d)
{
    d.line({4, 7}, {20, 7});
    d.polyline({{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
    d.polyline({{6, 7}, {7, 20.5}, {17, 20.5}, {18, 7}});
    d.line({10, 11}, {10, 16.5});
    d.line({14, 11}, {14, 16.5});
}

void download(Pen& d)
{
    d.line({12, 3.5}, {12, 15});
    d.polyline({{7, 10.5}, {12, 15.5}, {17, 10.5}});
    d.polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}});
}

void undo(Pen& d)
{
    d.polyline({{9, 5}, {4, 10}, {9, 15}});
    QPainterPath tail;
    tail.moveTo(4, 10);
    tail.lineTo(14.5, 10);
    tail.cubicTo(17.6, 10, 20, 12.4, 20, 15.2);
    tail.cubicTo(20, 18, 17.6, 20, 14.5, 20);
    tail.lineTo(12, 20);
    d.path(tail);
}

void sun(Pen& d)
{
    d.circle({12, 12}, 4);
    // Eight rays, 45 degrees apart, from radius 7 to 10, clear of the disc's radius of 4. For k =
    // 1 the ray runs from about (16.9, 16.9) to (19.1, 19.1).
    for (int k = 0; k < 8; ++k) {
        const qreal a = k * M_PI / 4;
        d.line({12 + 7 * qCos(a), 12 + 7 * qSin(a)}, {12 + 10 * qCos(a), 12 + 10 * qSin(a)});
    }
}

void moon(Pen& d)
{
    QPainterPath p;
    p.moveTo(13, 3.2);
    // The first curve is the outer edge and the second returns along the inner edge to the
    // starting point; both must share their end points or the crescent breaks open.
    p.cubicTo(1.5, 4.5, 3.5, 23.5, 20.8, 14.8);
    p.cubicTo(14.5, 17, 8.5, 10.5, 13, 3.2);
    p.closeSubpath();
    d.path(p);
}

void mail(Pen& d)
{
    d.roundedRect({3, 5}, {21, 19}, 2);
    d.polyline({{3.5, 7}, {12, 13}, {20.5, 7}});
}

void chatBubble(Pen& d)
{
    QPainterPath p;
    p.moveTo(6, 4);
    p.lineTo(18, 4);
    p.quadTo(20, 4, 20, 6);
    p.lineTo(20, 14);
    p.quadTo(20, 16, 18, 16);
    p.lineTo(9, 16);
    p.lineTo(4, 20);
    p.lineTo(4, 6);
    p.quadTo(4, 4, 6, 4);
    p.closeSubpath();
    d.path(p);
}

void storage(Pen& d)
{
    // Two boxes 7 units high, at 4 to 11 and 13 to 20, each with its dot and line at half height,
    // 3.5 below its top.
    for (const qreal top : {4.0, 13.0}) {
        d.roundedRect({3.5, top}, {20.5, top + 7}, 2);
        d.circle({7, top + 3.5}, 0.3);
        d.line({11, top + 3.5}, {17, top + 3.5});
    }
}

void person(Pen& d)
{
    d.circle({12, 8}, 3.5);
    QPainterPath shoulders;
    shoulders.moveTo(5, 20.5);
    // The control points next to (12, 14.5) share its y, so both halves are level where they meet
    // and the shoulders show no kink.
    shoulders.cubicTo(5, 16.5, 8, 14.5, 12, 14.5);
    shoulders.cubicTo(16, 14.5, 19, 16.5, 19, 20.5);
    d.path(shoulders);
}

void screenshot(Pen& d)
{
    d.roundedRect({6.5, 2.5}, {17.5, 21.5}, 2);
    d.line({10.5, 18.5}, {13.5, 18.5});
    d.polyline({{9.5, 8.5}, {9.5, 5.5}, {12.5, 5.5}});
    d.polyline({{14.5, 12.5}, {14.5, 15.5}, {11.5, 15.5}});
}

void videocam(Pen& d)
{
    d.roundedRect({3, 6.5}, {15.5, 17.5}, 2);
    d.polyline({{15.5, 10.5}, {21, 7.5}, {21, 16.5}, {15.5, 13.5}}, true);
}

void picture(Pen& d)
{
    d.roundedRect({3.5, 4.5}, {20.5, 19.5}, 2);
    d.circle({9, 9.5}, 1.6);
    d.polyline({{3.5, 17}, {9, 12.5}, {13, 15.5}, {16, 13}, {20.5, 16.5}});
}

void swipe(Pen& d)
{
    d.line({5, 6.5}, {19, 6.5});
    d.polyline({{8, 3.5}, {5, 6.5}, {8, 9.5}});
    d.polyline({{16, 3.5}, {19, 6.5}, {16, 9.5}});
    d.polyline({{5, 12}, {5, 20}, {19, 20}, {19, 12}});
}

void removeCircle(Pen& d)
{
    d.circle({12, 12}, 9);
    d.line({7, 12}, {17, 12});
}

void autoAwesome(Pen& d)
{
    d.polyline({{4, 8}, {4, 4}, {8, 4}});
    d.polyline({{16, 4}, {20, 4}, {20, 8}});
    d.polyline({{20, 16}, {20, 20}, {16, 20}});
    d.polyline({{8, 20}, {4, 20}, {4, 16}});
    d.circle({12, 12}, 3);
}

void fallback(Pen& d)
{
    d.circle({12, 12}, 8);
    d.line({8, 12}, {16, 12});
}

// An initializer_list does not own its elements, so a Group should be built and read within one
// scope, as table() does before copying the names into strings.
struct Group {
    std::initializer_list<const char*> icons;
    void (*draw)(Pen&);
};

// Each identifier with its drawing, in the order the groups are matched.
const QList<QPair<QString, void (*)(Pen&)>>& table()
{
    // Built once, on first use, by flattening the groups to one entry per identifier. Group order
    // and the order inside a group are what knownIcons reports.
    static const QList<QPair<QString, void (*)(Pen&)>> entries = [] {
        const Group groups[] = {
            {{"home_outlined", "home_rounded"}, home},
            {{"layers_outlined", "cleaning_services_outlined"}, layers},
            {{"tune_outlined", "settings_outlined"}, tune},
            {{"content_copy_outlined"}, contentCopy},
            {{"apps_outlined"}, apps},
            {{"folder_outlined", "folder_open_outlined"}, folder},
            {{"description_outlined", "insert_drive_file_outlined"}, description},
            {{"history", "history_outlined"}, history},
            {{"schedule_outlined"}, schedule},
            {{"computer_outlined", "laptop_mac_outlined"}, laptop},
            {{"construction_outlined"}, terminal},
            {{"search", "person_search_outlined", "search_off_rounded"}, search},
            {{"refresh", "brightness_auto_outlined"}, refresh},
            {{"chevron_left"}, chevronLeft},
            {{"arrow_forward"}, arrowForward},
            {{"arrow_outward"}, arrowOutward},
            {{"chevron_right", "chevron_right_rounded"}, chevronRight},
            {{"expand_more"}, expandMore},
            {{"close"}, close},
            {{"check"}, check},
            {{"check_circle", "check_circle_outline", "check_circle_outline_rounded"}, checkCircle},
            {{"info_outline", "info_outline_rounded"}, info},
            {{"lock_outline", "lock_outline_rounded"}, lock},
            {{"shield"}, shieldChecked},
            {{"shield_outlined"}, shieldOutlined},
            {{"delete_outline"}, deleteOutline},
            {{"download_outlined"}, download},
            {{"undo"}, undo},
            {{"light_mode_outlined"}, sun},
            {{"dark_mode_outlined"}, moon},
            {{"mail_outline"}, mail},
            {{"chat_bubble_outline"}, chatBubble},
            {{"storage_outlined"}, storage},
            {{"contacts_outlined", "person_outline"}, person},
            {{"screenshot_outlined"}, screenshot},
            {{"videocam_outlined"}, videocam},
            {{"photo_library_outlined", "image_outlined", "image_not_supported_outlined", "broken_image_outlined"},
             picture},
            {{"swipe_outlined"}, swipe},
            {{"remove_circle_outline"}, removeCircle},
            {{"auto_awesome_outlined"}, autoAwesome},
        };
        QList<QPair<QString, void (*)(Pen&)>> list;
        for (const Group& group : groups)
            for (const char* icon : group.icons)
                list.append({QString::fromLatin1(icon), group.draw});
        return list;
    }();
    return entries;
}

// The same pairs hashed for painting, so a lookup does not walk the list. QHash::insert replaces
// an existing key: an identifier entered twice would paint with the later drawing, yet appear
// twice in knownIcons.
const QHash<QString, void (*)(Pen&)>& lookup()
{
    static const QHash<QString, void (*)(Pen&)> hash = [] {
        QHash<QString, void (*)(Pen&)> h;
        for (const auto& [icon, draw] : table())
            h.insert(icon, draw);
        return h;
    }();
    return hash;
}

}  // namespace

void Outline::paint(QPainter& painter, const QRectF& target) const
{
    // A width or height of zero or less has nothing to draw into.
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Translate comes before scale, so the offset stays in the caller's units. After both, a grid
    // point (x, y) lands at x * width / kGrid and y * height / kGrid from the target's corner. The
    // stroke width scales as well, and a target that is not square stretches the icon.
    painter.translate(target.topLeft());
    painter.scale(target.width() / kGrid, target.height() / kGrid);
    QPen pen(color_, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    Pen drawer(painter);
    const auto found = lookup().constFind(icon_);
    if (found != lookup().constEnd())
        (*found)(drawer);
    else
        fallback(drawer);
    painter.restore();
}

bool Outline::shouldRepaint(const Outline& previous) const
{
    // Only what paint takes from the object is compared; the target rectangle comes with each
    // paint call, so a change of size is for the caller to notice.
    return previous.icon_ != icon_ || previous.color_ != color_;
}

const QStringList& Outline::knownIcons()
{
    // Read from the table rather than the hash, whose order is unspecified, so the names come out
    // in a stable order.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& entry : table())
            list.append(entry.first);
        return list;
    }();
    return names;
}

}  // namespace bn

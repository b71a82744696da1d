// The line icons: every drawing stays on its grid and is only stroked, the
// drawings given in full land where they should, and AppIcon takes size,
// colour and opacity from its surroundings.
#include "app/core/theme/AppTheme.h"
#include "app/core/theme/IconTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Outline.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace bn;

namespace {

constexpr int kScale = 10;   // 1 grid unit = 10 pixels
constexpr int kMargin = 20;  // room around the grid to catch drawing outside it
const QColor kInk(255, 255, 255);

// The icon drawn at 240 by 240 in the middle of a transparent image.
QImage render(const QString& icon, const QColor& color = kInk)
{
    // 24 * 10 + 2 * 20 makes 280 pixels a side; the grid covers 20 up to 260.
    QImage image(24 * kScale + 2 * kMargin, 24 * kScale + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Outline(icon, color).paint(painter, QRectF(kMargin, kMargin, 24 * kScale, 24 * kScale));
    // Painting has to end before the image is handed out and read.
    painter.end();
    return image;
}

// Alpha at grid point (x, y).
int alphaAt(const QImage& image, qreal x, qreal y)
{
    // Grid (7.5, 12) reads pixel (95, 140). The image ends 2 units beyond the grid on each side,
    // so x and y must stay from -2 to just under 26.
    return qAlpha(image.pixel(kMargin + qRound(x * kScale), kMargin + qRound(y * kScale)));
}

// Pixel counts for one rendered icon. A pixel with any alpha above zero counts as painted, so the
// soft edges of strokes are included.
struct Coverage {
    int painted = 0;
    int outsideGrid = 0;
};

Coverage coverage(const QImage& image)
{
    // Half the stroke may pass the grid's edge when a point lies on it.
    const int slack = qCeil(Outline::kStrokeWidth / 2 * kScale) + 1;
    // The slack is half a stroke in pixels, rounded up, plus one for the soft edge. With a stroke
    // 2 units wide it would be 11, and pixels 9 to 270 would be allowed. It has to stay below
    // kMargin, or no pixel would be left to show a drawing that strays.
    const QRect allowed(kMargin - slack, kMargin - slack, 24 * kScale + 2 * slack, 24 * kScale + 2 * slack);
    Coverage c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++c.painted;
                if (!allowed.contains(x, y))
                    ++c.outsideGrid;
            }
    return c;
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyIconIsAStrokedDrawingOnTheGrid();
    // QTest calls the slot ending in _data first to fill the table, then runs the slot of the same
    // name once for each row, so the two names must stay paired.
    void closedShapesAreNotFilled_data();
    void closedShapesAreNotFilled();
    void unknownIdentifierDrawsTheFallback();
    void exactDrawingsLandOnTheirCoordinates_data();
    void exactDrawingsLandOnTheirCoordinates();
    void sizeComesFromExplicitThenIconThemeThenDefault();
    void colourComesFromExplicitThenIconThemeThenScheme();
    void iconThemeOpacityMultipliesAlpha();
    void semanticLabelChangesDoNotRedraw();
    void qIconRendersTheSameDrawing();
    void writeIconSheetWhenAsked();
};

void IconsTest::everyIconIsAStrokedDrawingOnTheGrid()
{
    const QImage fallback = render(QStringLiteral("no_such_icon"));
    // 240 * 240 is 57600 pixels, so the 35 percent limit below lies at 20160 painted ones.
    const int fullArea = 24 * kScale * 24 * kScale;
    for (const QString& icon : Outline::knownIcons()) {
        const QImage image = render(icon);
        const Coverage c = coverage(image);
        QVERIFY2(c.painted > 0, qPrintable(icon));
        QVERIFY2(c.outsideGrid == 0, qPrintable(icon + QStringLiteral(" draws outside the grid")));
        // Line drawings cover a small part of the square; a filled shape would not.
        QVERIFY2(c.painted < fullArea * 0.35, qPrintable(icon + QStringLiteral(" covers too much: filled?")));
        // A name that is listed but has no drawing of its own would render as the fallback and
        // still pass the checks above; comparing the images catches it.
        QVERIFY2(image != fallback, qPrintable(icon + QStringLiteral(" falls back")));
    }
}

void IconsTest::closedShapesAreNotFilled_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QPointF>("inside");  // a grid point inside a closed outline, away from strokes
    // (7, 12) lies 5 units from the centre of a circle of radius 9 and 5 units left of the stem,
    // well clear of both. A new row needs a point with similar room, because the test accepts no
    // trace of alpha.
    QTest::newRow("info") << "info_outline" << QPointF(7, 12);
    QTest::newRow("check circle") << "check_circle" << QPointF(7, 16);
    QTest::newRow("layers diamond") << "layers_outlined" << QPointF(12, 8);
    QTest::newRow("folder") << "folder_outlined" << QPointF(12, 13);
    QTest::newRow("page") << "description_outlined" << QPointF(12, 10);
    QTest::newRow("lock body") << "lock_outline" << QPointF(12, 16);
    QTest::newRow("shield") << "shield_outlined" << QPointF(12, 12);
    QTest::newRow("bubble") << "chat_bubble_outline" << QPointF(12, 10);
    QTest::newRow("mail") << "mail_outline" << QPointF(12, 16.5);
    QTest::newRow("sun") << "light_mode_outlined" << QPointF(12, 12);
    QTest::newRow("terminal") << "construction_outlined" << QPointF(15, 9);
    QTest::newRow("camera lens") << "videocam_outlined" << QPointF(19, 12);
    QTest::newRow("moon") << "dark_mode_outlined" << QPointF(8, 14);
}

void IconsTest::closedShapesAreNotFilled()
{
    QFETCH(QString, icon);
    QFETCH(QPointF, inside);
    const QImage image = render(icon);
    QCOMPARE(alphaAt(image, inside.x(), inside.y()), 0);
}

void IconsTest::unknownIdentifierDrawsTheFallback()
{
    const QImage unknown = render(QStringLiteral("definitely_not_an_icon"));
    QVERIFY(coverage(unknown).painted > 0);
    // An empty name gives the same drawing as an unknown one.
    QCOMPARE(render(QString()), unknown);
    // The fallback: circle of radius 8 with a bar from x 8 to 16.
    QVERIFY(alphaAt(unknown, 20, 12) > 200);
    // The top of the ring, 12 - 8 = 4.
    QVERIFY(alphaAt(unknown, 12, 4) > 200);
    QVERIFY(alphaAt(unknown, 9, 12) > 200);
    // The bar ends at 16 and the ring passes through 20, so 17.5 is clear of both strokes.
    QCOMPARE(alphaAt(unknown, 17.5, 12), 0);  // between bar end and circle
    QCOMPARE(alphaAt(unknown, 12, 8), 0);     // inside, off the bar: not filled
    // remove_circle_outline is the same figure, larger.
    const QImage remove = render(QStringLiteral("remove_circle_outline"));
    // This ring has radius 9 and passes through x 12 + 9 = 21, where the fallback's ring of radius
    // 8 has nothing.
    QVERIFY(alphaAt(remove, 21, 12) > 200);
    QCOMPARE(alphaAt(unknown, 21, 12), 0);
}

void IconsTest::exactDrawingsLandOnTheirCoordinates_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("painted");
    // Roof (3,10)-(12,3)-(21,10); walls and door from (5,9) to (19,9).
    QTest::newRow("home roof apex") << "home_outlined" << QPointF(12, 3) << true;
    // Halfway along the left slope: between (3, 10) and (12, 3) lies (7.5, 6.5).
    QTest::newRow("home roof middle") << "home_outlined" << QPointF(7.5, 6.5) << true;
    QTest::newRow("home left wall") << "home_outlined" << QPointF(5, 15) << true;
    QTest::newRow("home door top") << "home_outlined" << QPointF(12, 14) << true;
    QTest::newRow("home door left") << "home_outlined" << QPointF(10, 18) << true;
    QTest::newRow("home inside door") << "home_outlined" << QPointF(12, 18) << false;
    QTest::newRow("home floor under door") << "home_outlined" << QPointF(12, 21) << false;
    // Between the left wall at x 5 and the door's left side at x 10.
    QTest::newRow("home inside wall") << "home_outlined" << QPointF(7.5, 15) << false;
    QTest::newRow("home rounded is the same") << "home_rounded" << QPointF(12, 3) << true;
    // Circle (12,12) r 9; stem (12,11)-(12,16.5); dot at (12,7.5).
    QTest::newRow("info circle right") << "info_outline" << QPointF(21, 12) << true;
    QTest::newRow("info circle top") << "info_outline" << QPointF(12, 3) << true;
    QTest::newRow("info stem") << "info_outline" << QPointF(12, 14) << true;
    QTest::newRow("info dot") << "info_outline" << QPointF(12, 7.5) << true;
    // Between the dot at 7.5 and the top of the stem at 11, so the two must not run together.
    QTest::newRow("info between dot and stem") << "info_outline" << QPointF(12, 9.4) << false;
    // Past the stem's end at 16.5, yet short of the circle's lowest point at 21.
    QTest::newRow("info below stem") << "info_outline" << QPointF(12, 18.5) << false;
    // Knob circles r 2 at (8,6), (16,12), (10,18); bars stop 2 from the knob.
    QTest::newRow("tune knob ring") << "tune_outlined" << QPointF(10, 6) << true;
    // The knob at (8, 6) has radius 2, so its ring passes through (10, 6) in the row above while
    // its centre stays empty.
    QTest::newRow("tune knob centre") << "tune_outlined" << QPointF(8, 6) << false;
    QTest::newRow("tune bar") << "tune_outlined" << QPointF(18, 6) << true;
    QTest::newRow("sun ray") << "light_mode_outlined" << QPointF(20.5, 12) << true;
    QTest::newRow("sun gap") << "light_mode_outlined" << QPointF(17.5, 12) << false;
    QTest::newRow("history hand") << "history" << QPointF(12, 9.5) << true;
}

void IconsTest::exactDrawingsLandOnTheirCoordinates()
{
    QFETCH(QString, icon);
    QFETCH(QPointF, point);
    QFETCH(bool, painted);
    // A painted point needs more than 200 of 255, which leaves room for smoothed edges. An empty
    // one must be exactly 0, so even the fringe of a nearby stroke fails it.
    const int alpha = alphaAt(render(icon), point.x(), point.y());
    if (painted)
        QVERIFY2(alpha > 200, qPrintable(QString::number(alpha)));
    else
        QCOMPARE(alpha, 0);
}

void IconsTest::sizeComesFromExplicitThenIconThemeThenDefault()
{
    QWidget outer;
    AppIcon bare(QStringLiteral("check"), &outer);
    // The default of 20 applies while neither an ancestor nor the application has an icon theme.
    // The colour test, which puts a theme on the application, takes it off again at its end.
    QCOMPARE(bare.resolvedSize(), 20);
    QCOMPARE(bare.size(), QSize(20, 20));

    // The theme is set after the icon was made, so this also checks that an existing icon takes up
    // the change, its size hint included.
    setIconTheme(&outer, IconTheme{22, std::nullopt, std::nullopt});
    QCOMPARE(bare.resolvedSize(), 22);
    QCOMPARE(bare.sizeHint(), QSize(22, 22));

    // An icon placed later inside a themed widget takes the theme too.
    QWidget inner(&outer);
    AppIcon later(QStringLiteral("check"));
    // The icon was made without a parent, so its size must be looked up again through the new
    // ancestors. inner has no theme yet, and the 22 comes from outer.
    later.setParent(&inner);
    QCOMPARE(later.resolvedSize(), 22);

    // An explicit size wins over the 22 that outer would give.
    AppIcon sized(QStringLiteral("check"), 28, std::nullopt, QString(), &outer);
    QCOMPARE(sized.resolvedSize(), 28);

    // The nearest theme wins.
    setIconTheme(&inner, IconTheme{18, std::nullopt, std::nullopt});
    QCOMPARE(later.resolvedSize(), 18);
    // Taking the nearer theme away uncovers the outer one again: 18 goes back to 22.
    setIconTheme(&inner, std::nullopt);
    QCOMPARE(later.resolvedSize(), 22);

    // No icon: an empty square of the same size.
    AppIcon empty(QString(), &outer);
    QCOMPARE(empty.size(), QSize(22, 22));
}

void IconsTest::colourComesFromExplicitThenIconThemeThenScheme()
{
    QWidget outer;
    AppIcon icon(QStringLiteral("close"), &outer);
    QCOMPARE(icon.resolvedColor(), AppTheme::colors().onSurface);
    // The size is left unset here; this step is about the colour alone, which now replaces the
    // scheme's onSurface.
    setIconTheme(&outer, IconTheme{std::nullopt, QColor(0xFFD0D5DF), std::nullopt});
    QCOMPARE(icon.resolvedColor(), QColor(0xFFD0D5DF));
    icon.setColor(QColor(Qt::red));
    QCOMPARE(icon.resolvedColor(), QColor(Qt::red));

    // The applied app theme is the outermost icon theme: size 22, 0xFFD0D5DF.
    const IconTheme before = ownIconTheme(qApp).value_or(IconTheme{});
    AppTheme::build().apply(*qApp);
    // Without a parent there is no widget to take a theme from, so the size and colour can come
    // only from the application.
    AppIcon plain(QStringLiteral("close"));
    QCOMPARE(plain.resolvedSize(), 22);
    QCOMPARE(plain.resolvedColor(), QColor(0xFFD0D5DF));
    // The icon theme and the style sheet belong to the application and would outlive this slot, so
    // both are removed before the next one runs.
    setIconTheme(qApp, std::nullopt);
    qApp->setStyleSheet(QString());
    Q_UNUSED(before);
}

void IconsTest::iconThemeOpacityMultipliesAlpha()
{
    QWidget window;
    window.resize(60, 30);
    setIconTheme(&window, IconTheme{24, std::nullopt, 0.5});
    auto* faint = new AppIcon(QStringLiteral("close"), std::nullopt, QColor(255, 255, 255, 200), QString(), &window);
    // 200 * 0.5 = 100: the opacity scales the alpha of the given colour and does not replace it.
    QCOMPARE(faint->resolvedColor().alpha(), 100);
    auto* half = new AppIcon(QStringLiteral("close"), std::nullopt, QColor(Qt::white), QString(), &window);
    // 255 * 0.5 = 127.5, which is rounded up to 128.
    QCOMPARE(half->resolvedColor().alpha(), 128);

    // What reaches the screen is half as strong as the same icon at full opacity.
    auto* fullHost = new QWidget(&window);
    fullHost->setGeometry(30, 0, 30, 30);
    // The nearer opacity replaces the window's 0.5. Were the two multiplied, the alpha below would
    // be 128 instead of 255.
    setIconTheme(fullHost, IconTheme{std::nullopt, std::nullopt, 1.0});
    auto* full = new AppIcon(QStringLiteral("close"), std::nullopt, QColor(Qt::white), QString(), fullHost);
    QCOMPARE(full->resolvedColor().alpha(), 255);
    // faint and half both sit at the window's top left corner. With both visible their strokes
    // would blend, and the pixel read below would be too strong.
    faint->hide();
    QImage shot(60, 30, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window's background, so the alpha in the image comes from
    // the icons. The right half, from x 30, shows the icon at full opacity.
    window.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // (8, 8) lies on one diagonal of the cross, away from where the strokes overlap.
    QCOMPARE(qAlpha(shot.pixel(30 + 8, 8)), 255);
    // Blending may round, so a difference of 2 from 128 is accepted.
    QVERIFY2(qAbs(qAlpha(shot.pixel(8, 8)) - 128) <= 2, qPrintable(QString::number(qAlpha(shot.pixel(8, 8)))));
}

void IconsTest::semanticLabelChangesDoNotRedraw()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* icon = new AppIcon(QStringLiteral("search"), 24, QColor(Qt::white), QStringLiteral("Search"));
    layout->addWidget(icon);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(icon->drawCount() >= 1);
    // Showing a window may paint it more than once, so the checks compare with this count and not
    // with 1.
    const int drawn = icon->drawCount();

    icon->setSemanticLabel(QStringLiteral("Find files"));
    // repaint() paints at once, so a redraw would already be counted by the check below. The
    // unchanged count shows that drawCount() counts new drawings, not paint events.
    icon->repaint();
    QCOMPARE(icon->accessibleName(), QStringLiteral("Find files"));
    QCOMPARE(icon->drawCount(), drawn);

    // Setting an equal colour must not throw away the finished drawing.
    icon->setColor(QColor(Qt::white));  // same colour
    icon->repaint();
    QCOMPARE(icon->drawCount(), drawn);

    icon->setIcon(QStringLiteral("close"));
    icon->repaint();
    // A new icon costs exactly one drawing, and the new colour below exactly one more.
    QCOMPARE(icon->drawCount(), drawn + 1);
    icon->setColor(QColor(Qt::red));
    icon->repaint();
    QCOMPARE(icon->drawCount(), drawn + 2);
}

void IconsTest::qIconRendersTheSameDrawing()
{
    // Made for size 24 but asked for 240 below. Equality with the direct drawing shows that it is
    // drawn at the requested size, not enlarged from a small picture.
    const QIcon icon = appQIcon(QStringLiteral("home_outlined"), kInk, 24);
    QVERIFY(!icon.isNull());
    // Both images are brought to one format, since QImage's comparison also takes the format into
    // account.
    const QImage fromIcon = icon.pixmap(QSize(240, 240)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage direct = appPixmap(QStringLiteral("home_outlined"), kInk, 240)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(fromIcon, direct);
    // Disabled icons are drawn faint.
    const QImage disabled = icon.pixmap(QSize(240, 240), QIcon::Disabled).toImage();
    // At 240 pixels a grid unit is 10, so (120, 30) is the roof's apex at (12, 3), a point sure to
    // be painted. The disabled icon must be weaker there but still visible.
    QVERIFY(qAlpha(disabled.pixel(120, 30)) < qAlpha(direct.pixel(120, 30)));
    QVERIFY(qAlpha(disabled.pixel(120, 30)) > 0);
}

// With BN_ICON_SHEET=<file.png> set, writes every icon with its name to that file.
void IconsTest::writeIconSheetWhenAsked()
{
    const QString target = qEnvironmentVariable("BN_ICON_SHEET");
    if (target.isEmpty())
        QSKIP("BN_ICON_SHEET not set");
    QStringList icons = Outline::knownIcons();
    // Not a known name, so the last cell shows the fallback drawing.
    icons.append(QStringLiteral("unknown (fallback)"));
    const int columns = 6, cell = 150, iconSide = 72;
    // Rounds up, so that a partly filled last row gets its space: 30 names need 5 rows, 31 need 6.
    const int rows = (int(icons.size()) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32);
    sheet.fill(QColor(0xFF101216));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < icons.size(); ++i) {
        // Cells fill from left to right, then downwards: index 8 goes to column 2 of row 1, at
        // (300, 150).
        const QRect box((i % columns) * cell, (i / columns) * cell, cell, cell);
        painter.setPen(QColor(0xFF303640));
        // The frame marks the edge of the grid, inset by (150 - 72) / 2 = 39. The icon is painted
        // into the same rectangle, so any overshoot can be seen.
        painter.drawRect(QRectF(box.x() + (cell - iconSide) / 2.0, box.y() + 20, iconSide, iconSide));
        Outline(icons[i], QColor(0xFFD0D5DF))
            .paint(painter, QRectF(box.x() + (cell - iconSide) / 2.0, box.y() + 20, iconSide, iconSide));
        painter.setPen(QColor(0xFFA0A9B9));
        // The icon ends 92 pixels below the cell's top, so the name starts at 100. The names have
        // underscores where words would have spaces, hence the wrapping at any character.
        painter.drawText(box.adjusted(4, 100, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                         icons[i]);
    }
    painter.end();
    // save() returns false when the file cannot be written, and the test then fails.
    QVERIFY(sheet.save(target));
}

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"

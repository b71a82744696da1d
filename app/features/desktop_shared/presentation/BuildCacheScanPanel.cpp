/*
 * Shows the progress of a scan or removal as a card that is refreshed from one model value.
 * setModel() sets the title, stop button, bar and count line, then hands the paths to showPaths(),
 * which skips an unchanged list and otherwise reuses the rows it has. The path rows use a label
 * that keeps its full text apart from the shortened text on screen, so it can be cut afresh for
 * each new width. The stop button only emits a signal; stopping the work is left to whoever is
 * connected.
 */
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/CountText.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"

namespace bn {

namespace {

// A one-line label that cuts its text with an ellipsis to the width it is
// given. It asks for the whole text's width but can shrink to almost
// nothing, so a long path never makes the panel wider than its window.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
        : QLabel(text, parent),
          full_(text),
          mode_(mode)
    {}

    void setFullText(const QString& text)
    {
        if (text == full_)
            return;
        full_ = text;
        // The size hint follows the full text, so the layout has to ask for it again. The text is
        // cut to the present width straight away, as a resize may not follow.
        updateGeometry();
        elide();
    }

    QSize sizeHint() const override
    {
        // Measures the full text, not the one on screen; QLabel's own hint would follow the
        // shortened text and keep the label from growing back.
        return {fontMetrics().horizontalAdvance(full_) + horizontalPadding(), QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QChar(0x2026)) + horizontalPadding(),
                QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // A new font changes the text's width even when the label keeps its size.
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    int horizontalPadding() const
    {
        const QMargins margins = contentsMargins();
        return margins.left() + margins.right() + 2 * margin();
    }
    void elide()
    {
        // contentsRect() already leaves out the contents margins but not QLabel's own margin,
        // which is taken off on both sides. A label smaller than its margins has room 0.
        const int room = std::max(0, contentsRect().width() - 2 * margin());
        const QString shown = fontMetrics().elidedText(full_, mode_, room);
        // setText() can trigger a new layout and lead back here through a resize; leaving equal
        // text alone ends that circle.
        if (shown != text())
            setText(shown);
    }

    QString full_;
    Qt::TextElideMode mode_;
};

}  // namespace

BuildCacheScanPanel::BuildCacheScanPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("desktop-scan-panel"));
    setStyleKind(this, StyleKind::Card);
    const auto& colors = AppTheme::colors();

    title_ = new QLabel(this);
    applyTextStyle(title_, TextStyle::TitleSmall, colors.onSurface);
    stop_ = makeTextButton(QString(), this);
    stop_->setObjectName(QStringLiteral("scan-panel-stop"));
    connect(stop_, &QPushButton::clicked, this, &BuildCacheScanPanel::stopClicked);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(title_, 1);
    top->addWidget(stop_);

    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("scan-panel-count"));
    applyTextStyle(count_, TextStyle::BodySmall, colors.onSurfaceVariant);

    paths_ = new QWidget(this);
    pathsLayout_ = new QVBoxLayout(paths_);
    pathsLayout_->setContentsMargins(0, 0, 0, 0);
    pathsLayout_->setSpacing(6);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(10);
    column->addLayout(top);
    column->addWidget(bar_);
    column->addWidget(count_);
    column->addWidget(paths_);
    // Comes last because it touches all the widgets made above. The empty model hides the stop
    // button, sets the bar running and shows "0 items checked".
    setModel({});
}

QString BuildCacheScanPanel::countText(const BuildCacheScanPanelModel& model)
{
    // With a total the line uses the model's own counter and unit, so 3, 12 and "folders" give "3
    // of 12 folders". Without one it uses the activity's counter, or 0 when there is no activity.
    if (model.total)
        return QStringLiteral("%1 of %2 %3")
            .arg(localeNumber(model.processed), localeNumber(*model.total), model.unitLabel);
    return QStringLiteral("%1 items checked").arg(localeNumber(model.activity ? model.activity->checked : 0));
}

bool BuildCacheScanPanel::running(const BuildCacheScanPanelModel& model)
{
    // A total below 1 counts as unknown, which also keeps setModel() from dividing by zero.
    return model.indeterminate || !model.total || *model.total < 1;
}

void BuildCacheScanPanel::setModel(const BuildCacheScanPanelModel& model)
{
    model_ = model;
    title_->setText(model.title);
    stop_->setVisible(model.stoppable);
    stop_->setText(model.stopLabel);
    if (running(model)) {
        // Qt shows a range from 0 to 0 as a busy bar.
        bar_->setRange(0, 0);
    } else {
        // The bar works in thousandths because the 64-bit counts may not fit its int range: 1 of 3
        // gives 333. The clamp keeps a count beyond the total at a full bar.
        const double share = std::clamp(double(model.processed) / double(*model.total), 0.0, 1.0);
        bar_->setRange(0, 1000);
        bar_->setValue(int(share * 1000));
    }
    count_->setText(countText(model));
    showPaths(model.activity ? model.activity->paths : QStringList());
}

void BuildCacheScanPanel::showPaths(const QStringList& paths)
{
    if (pathsShown_ && paths == shownPaths_)
        return;  // the common case while counting: nothing to redraw
    pathsShown_ = true;
    shownPaths_ = paths;
    // The rows stay and take the new paths; only a shorter list removes rows.
    while (pathsLayout_->count() > paths.size()) {
        // takeAt() only detaches the item; the row widget still belongs to paths_ and would stay
        // on screen, so both are deleted. Rows go from the end, so row 0 with its extra line stays
        // as long as there is a path.
        QLayoutItem* item = pathsLayout_->takeAt(pathsLayout_->count() - 1);
        delete item->widget();
        delete item;
    }
    const auto& colors = AppTheme::colors();
    for (int i = 0; i < paths.size(); ++i) {
        // Icon, colours and the second line depend on the row's position and not on its path,
        // which is why a reused row needs new texts only.
        const bool newest = i == 0;
        const QFileInfo info(paths[i]);
        // fileName() is empty for a path that ends in a slash, such as "/", and the whole path
        // then serves as the name.
        const QString name = info.fileName().isEmpty() ? paths[i] : info.fileName();
        if (i < pathsLayout_->count()) {
            QWidget* row = pathsLayout_->itemAt(i)->widget();
            // ElidedLabel has no Q_OBJECT, so findChild() can check only for a QLabel with this
            // name. The name must be given to no other kind of label inside a row, or the cast
            // would be wrong.
            if (auto* label = row->findChild<ElidedLabel*>(QStringLiteral("scan-panel-path"))) {
                label->setFullText(name);
                label->setToolTip(paths[i]);
            }
            // Only row 0 was built with this label; the lookup gives null for the others.
            if (auto* parent = row->findChild<ElidedLabel*>(QStringLiteral("scan-panel-parent")))
                parent->setFullText(info.path());
            continue;
        }
        auto* row = new QWidget(paths_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(new AppIcon(newest ? QStringLiteral("description_outlined") : QStringLiteral("check"), 16,
                                         newest ? colors.onSurface : colors.onSurfaceVariant),
                             0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = new ElidedLabel(name, Qt::ElideRight, row);
        label->setObjectName(QStringLiteral("scan-panel-path"));
        applyTextStyle(label, TextStyle::BodyMedium, newest ? colors.onSurface : colors.onSurfaceVariant);
        label->setToolTip(paths[i]);
        texts->addWidget(label);
        if (newest) {
            auto* parent = new ElidedLabel(info.path(), Qt::ElideMiddle, row);
            parent->setObjectName(QStringLiteral("scan-panel-parent"));
            applyTextStyle(parent, TextStyle::BodySmall, colors.onSurfaceVariant);
            texts->addWidget(parent);
        }
        rowLayout->addLayout(texts, 1);
        pathsLayout_->addWidget(row);
    }
}

}  // namespace bn

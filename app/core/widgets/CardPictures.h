#pragma once
// The small square pictures of card rows (photo thumbnails). The card
// delegate asks for a row's picture when it paints the row, so only rows
// someone sees are loaded, however long the list:
//
//   auto* pictures = new CardPictures(64, mediaThumbnailLoader(container), this);
//   view->setPictures(pictures);                  // the view repaints a row when its picture arrives
//   row.picture = mediaPictureKey(item);          // the key the loader understands
//
// The first ask of a key queues its load; the newest asks start first, a few
// at a time, and asks from rows scrolled past long ago fall out of the queue
// (painted again, they ask again). A loaded image is kept scaled and cut to
// the square with rounded corners, in a cache of bounded size that lets the
// least recently shown go first. A failed load (an error or a null image) is
// remembered too, so its row keeps the placeholder without asking again.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <list>

#include "app/core/state/Future.h"

namespace bn {

// The image cut to cover a square of `side`, with rounded corners.
QPixmap roundedCover(const QImage& image, int side, qreal radius, qreal devicePixelRatio = 1.0);

class CardPictures : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<Future<QImage>(const QString& key)>;

    static constexpr int kDefaultCapacity = 300;  // pictures kept (a few screens of rows)
    static constexpr int kParallel = 4;           // loads running at once
    static constexpr int kQueued = 24;            // asks waiting; older ones drop out
    static constexpr qreal kRadius = 8;

    CardPictures(int side, Loader loader, QObject* parent = nullptr);

    int side() const { return side_; }
    // How many pictures (and failures) are kept; fewer evict the oldest now.
    void setCapacity(int entries);

    // The picture to draw for `key`, or a null pixmap while it loads or when
    // it could not be loaded. Asking for a key that is neither kept, loading
    // nor queued queues it.
    QPixmap picture(const QString& key);
    // Whether the key's picture or failure is kept (asking for it loads nothing).
    bool isKept(const QString& key) const { return kept_.contains(key); }

Q_SIGNALS:
    // The picture of `key` arrived (a failure sends nothing: the placeholder stays).
    void loaded(const QString& key);

private:
    struct Kept {
        QString key;
        QPixmap picture;  // null: the load failed
    };
    void schedulePump();
    void pump();
    void finish(const QString& key, const QImage& image);
    void evict();

    int side_;
    Loader loader_;
    int capacity_ = kDefaultCapacity;
    std::list<Kept> recent_;  // most recently shown first
    QHash<QString, std::list<Kept>::iterator> kept_;
    std::deque<QString> queue_;  // newest ask first
    QSet<QString> running_;
    bool pumpDue_ = false;
};

}  // namespace bn

// A drag source for the end-to-end tests: a small window that, when the mouse is pressed on
// it, starts dragging the files named on its command line (as text/uri-list), the way a file
// manager does. Driven with xdotool: press on this window, move onto the target, release.
//   zelv_dragsource FILE...
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction);
        // The test reads whether the target took the drop.
        fprintf(stdout, "drop %s\n", done == Qt::IgnoreAction ? "refused" : "accepted");
        fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    // The names' bytes, percent-escaped as a file manager sends them (UTF-8 or not).
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromEncoded("file://" + QByteArray(argv[i]).toPercentEncoding("/"));
    Source source(urls);
    source.move(900, 700);
    source.show();
    return QApplication::exec();
}

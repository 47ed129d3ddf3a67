#include "app/storedstate.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "app/app.h"
#include "platform/printer.h"
#include "platform/userstore.h"
#include "settings/printerchoice.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/print/frmstop.h"
#include "windows/twips.h"

namespace {

struct StoredPosition {
    const char* topKey;
    const char* leftKey;
    WindowId window;
};

// The windows whose positions are stored, in the order they are read and written. Reading or
// writing a position never creates a window: a window created later opens at its stored place.
const StoredPosition kPositions[] = {
    {"editTop", "editLeft", WindowId::Edit},  {"findTop", "findLeft", WindowId::Find},
    {"preTop", "preLeft", WindowId::Preview}, {"startTop", "startLeft", WindowId::Startoption},
    {"stopTop", "stopLeft", WindowId::Stop},  {"zelvTop", "zelvLeft", WindowId::Zelv},
    {"verTop", "verLeft", WindowId::Ver},
};

const QString kFirstRecent = QStringLiteral("RecentFile1");
const QString kMainTop = QStringLiteral("zelvTop");
const QString kFormColor = QStringLiteral("FormColor");

QString recentKey(int place) { return QStringLiteral("RecentFile%1").arg(place); }

QString get(App& app, const QString& key) {
    return app.userStore().get(kStoreApp, kStoreSection, key);
}

void put(App& app, const QString& key, const QString& value) {
    app.userStore().set(kStoreApp, kStoreSection, key, value);
}

// A stored coordinate in pixels; nothing when the text is not a number a screen could hold.
std::optional<int> storedPx(App& app, const char* key) {
    bool ok = false;
    const double twips = get(app, QString::fromLatin1(key)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(twips) || std::fabs(twips) > std::numeric_limits<int>::max() / 2.0)
        return std::nullopt;
    return twipsToPx(static_cast<int>(std::lround(twips)));
}

void restorePosition(App& app, const StoredPosition& p) {
    const std::optional<int> top = storedPx(app, p.topKey);
    const std::optional<int> left = storedPx(app, p.leftKey);
    if (!top && !left) return;
    // A value edited into something that is not a number keeps the designed coordinate.
    const QWidget* w = app.windows.existing(p.window);
    const QPoint designed = w ? w->pos() : QPoint(0, 0);
    app.windows.setPlace(p.window, QPoint(left.value_or(designed.x()), top.value_or(designed.y())));
}

void loadRecentFiles(App& app) {
    QComboBox* box = app.windows.zelv().cmbrecentfiles;
    const QString text = box->currentText();
    for (int place = 1; place <= kRecentFiles; ++place) {
        const QString path = get(app, recentKey(place));
        if (!path.isEmpty()) box->addItem(path);
    }
    // Adding to an empty editable box selects its first entry; the text stays as it was.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void saveRecentFiles(App& app, const QString& path) {
    QStringList list;
    auto take = [&list](const QString& entry) {
        if (!entry.isEmpty() && !list.contains(entry, Qt::CaseSensitive)) list << entry;
    };
    take(path);
    // All twenty places: a path already in the list leaves room for the twentieth.
    for (int place = 1; place <= kRecentFiles; ++place) take(get(app, recentKey(place)));
    if (list.size() > kRecentFiles) list.resize(kRecentFiles);
    for (int place = 1; place <= kRecentFiles; ++place)
        put(app, recentKey(place), place <= list.size() ? list[place - 1] : QString());
    // Places past the list (left by another version or by hand) would be read on every start
    // and every save: they go.
    for (const QString& key : app.userStore().keys(kStoreApp, kStoreSection)) {
        if (!key.startsWith(QLatin1String("RecentFile"))) continue;
        const int place = key.mid(10).toInt();
        if (place < 1 || place > kRecentFiles || key != recentKey(place))
            app.userStore().remove(kStoreApp, kStoreSection, key);
    }
}

}  // namespace

QString positionText(int twips) { return QString::number(static_cast<float>(twips), 'g', 7); }

void loadPrinterChoice(App& app) {
    const QString name = storedPrinterChoice(app.userStore());
    if (!name.isEmpty()) app.printer().chooseDestination(name);
    app.printer().setJobOptions(storedJobOptions(app.userStore()));
}

void savePrintOptions(App& app, const JobOptions& options) {
    app.printer().setJobOptions(options);
    storeJobOptions(app.userStore(), options);
    app.userStore().save();
}

void savePrinterChoice(App& app, const QString& name) {
    app.printer().chooseDestination(name);
    storePrinterChoice(app.userStore(), name);
    app.userStore().save();
}

void Stateload(App& app) {
    loadPrinterChoice(app);
    if (get(app, kFirstRecent).isEmpty()) return;
    loadRecentFiles(app);
    if (get(app, kMainTop).isEmpty()) return;
    for (const StoredPosition& p : kPositions) restorePosition(app, p);
    app.state.formColor = get(app, kFormColor);
}

void Statesave(App& app, const QString& path) {
    if (!path.isEmpty()) saveRecentFiles(app, path);
    for (const StoredPosition& p : kPositions) {
        // A window never shown has no place of its own: its stored one stays.
        const std::optional<QPoint> at = app.windows.place(p.window);
        if (!at) continue;
        put(app, QString::fromLatin1(p.topKey), positionText(pxToTwips(at->y())));
        put(app, QString::fromLatin1(p.leftKey), positionText(pxToTwips(at->x())));
    }
    put(app, kFormColor, app.state.formColor);
    // One write for everything above, the removal of stale keys included.
    app.userStore().save();
}

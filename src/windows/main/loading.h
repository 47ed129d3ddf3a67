#pragma once

#include <QString>

class WindowContext;

// The two commands that load a file differ in their questions and progress.
enum class LoadCommand { Preview, Print };

// True when the name is usable and names something that is not a directory.
bool Filecheck(const QString& name);

// The reuse question: asked only when the document holds the path's lines (Document::holds).
// True = reuse the loaded document.
bool askReuse(WindowContext& app, const QString& path, LoadCommand command);

// Sizes the store for a read (lineCapacity, empties the store, totalLines = 0) and asks the
// big-file question when lineCapacity is above 200000.
enum class BigFileChoice { ReadAll, ReadFirst50000, Stop };
BigFileChoice sizeStore(WindowContext& app, const QString& path, LoadCommand command);

// Reads and wraps the file at lineWidthBytes. With showProgress the main window's caption
// shows the page being read and user events run. Returns false when the file could not be read
// (a message has been shown and loadedFile is unchanged).
bool Loadlines(WindowContext& app, const QString& path, bool stopAt50000, bool showProgress);

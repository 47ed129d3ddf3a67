#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader reads of the editor's box: its text by offsets, lines and words, the
// caret and the selection, the place of a character, and edits through the box as typing
// does. The factory is installed with QAccessible::installFactory.
QAccessibleInterface* editBoxAccessible(const QString& className, QObject* object);

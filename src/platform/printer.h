#pragma once

#include <QString>

// A failure of the printer. Number 380 is the invalid-value failure of a refused paper size or
// orientation; other numbers are the backend's own.
struct PrintFailure {
    int number = 0;
    QString description;
    QString source;
    QString helpFile;
    int helpContext = 0;
};

inline constexpr int kInvalidValueFailure = 380;

// Paper-size codes and orientation codes of the printer interface.
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperB4 = 12;
inline constexpr int kPaperB5 = 13;
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;

// The system printer as the print paths use it. Positions are twips from the top left of the
// printable area; font sizes are points. The first output after a document ended starts a new
// document with the paper size and orientation then in force. Every operation may throw
// PrintFailure.
class Printer {
public:
    virtual ~Printer() = default;

    virtual int paperSize() const = 0;
    virtual void setPaperSize(int code) = 0;
    virtual int orientation() const = 0;
    virtual void setOrientation(int code) = 0;

    virtual QString fontName() const = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;

    virtual int currentX() const = 0;
    virtual void setCurrentX(int twips) = 0;
    virtual void setCurrentY(int twips) = 0;

    // Draws the text at the print position, then moves to x = 0 one line height lower.
    virtual void printLine(const QString& text) = 0;
    virtual void printEmptyLine() = 0;
    // Lines separated by CR LF, each from x = 0, continuing on new pages of the same document.
    virtual void printTextBlock(const QString& text) = 0;

    virtual int pageWidth() const = 0;

    // The title the documents started from now on carry: the printed text file's name.
    virtual void setDocumentTitle(const QString& title) { (void)title; }

    // Closes the current document and hands it to the spooler.
    virtual void endDoc() = 0;
    // Drops the current document unprinted.
    virtual void killDoc() = 0;

    // Waits until every ended document has been handed on (at the end of a job and before the
    // process ends); a failure in handing one on that no earlier operation reported is thrown
    // here.
    virtual void flush() {}
    // Whether every ended document has been handed on, so that a print path can let events
    // run while it waits for that before flush().
    virtual bool handedOn() const { return true; }
};

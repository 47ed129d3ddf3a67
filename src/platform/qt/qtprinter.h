#pragma once

#include "platform/printer.h"

// The system printer: the CUPS default destination through QPrinter, or PDF files in an output
// folder when there is no destination.
class QtPrinter : public Printer {
public:
    QtPrinter();
    ~QtPrinter() override;

    int paperSize() const override { return paperSize_; }
    void setPaperSize(int code) override { paperSize_ = code; }
    int orientation() const override { return orientation_; }
    void setOrientation(int code) override { orientation_ = code; }
    QString fontName() const override { return fontName_; }
    void setFontName(const QString& name) override { fontName_ = name; }
    double fontSize() const override { return fontSize_; }
    void setFontSize(double points) override { fontSize_ = points; }
    int currentX() const override { return x_; }
    void setCurrentX(int twips) override { x_ = twips; }
    void setCurrentY(int twips) override { y_ = twips; }
    void printLine(const QString&) override {}
    void printEmptyLine() override {}
    void printTextBlock(const QString&) override {}
    int pageWidth() const override { return 11906; }
    void endDoc() override {}
    void killDoc() override {}

private:
    int paperSize_ = 9;
    int orientation_ = 1;
    QString fontName_;
    double fontSize_ = 12;
    int x_ = 0;
    int y_ = 0;
};

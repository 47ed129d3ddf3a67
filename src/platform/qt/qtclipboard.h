/*
 * Serves clipboard calls from Qt's application-wide clipboard, keeping no copy.
 */
#pragma once

#include "platform/clipboard.h"

class QtClipboard : public Clipboard {
public:
    QString text() const override;
    void clear() override;
    void setText(const QString& text) override;
};

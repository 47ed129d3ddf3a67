/*
 * Lets a loop that pumps events itself notice quit().
 */
#pragma once

#include "platform/eventpump.h"

class QtEventPump : public EventPump {
public:
    void processEvents() override;
    void quit() override;
    bool quitRequested() const { return quitRequested_; }

private:
    /* Never reset once quit() sets it. */
    bool quitRequested_ = false;
};

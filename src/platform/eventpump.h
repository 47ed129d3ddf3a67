#pragma once

// The event loop as the long operations see it.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Let pending user events run (a load, a print job between pages).
    virtual void processEvents() = 0;
    // End the program: the event loop stops once the running handler returns.
    virtual void quit() = 0;
};

#pragma once

#include <memory>

// What an event tells its handlers besides its sender. Events that carry nothing pass Empty(); a popup
// that reports a result through its Hidden event passes a derived record.
class EventArgs {
public:
    virtual ~EventArgs() = default;
    static std::shared_ptr<const EventArgs> Empty() {
        static const std::shared_ptr<const EventArgs> empty = std::make_shared<EventArgs>();
        return empty;
    }
};

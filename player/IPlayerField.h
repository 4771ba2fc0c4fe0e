#pragma once

#include "engine/Event.h"

// A change event that stays with its record: a copy of the record starts without handlers, and
// assigning to a record keeps the handlers it had.
class FieldChangedEvent : public engine::Event<> {
public:
    FieldChangedEvent() = default;
    FieldChangedEvent(const FieldChangedEvent&) : engine::Event<>() {}
    FieldChangedEvent& operator=(const FieldChangedEvent&) { return *this; }
};

// The contract of the profile's entity records: a change event, and a copy of another record's values
// that raises it.
template <class T>
class IPlayerField {
public:
    virtual ~IPlayerField() = default;

    // Raised after a change; the profile saves the record's field from it.
    FieldChangedEvent Changed;

    // Copies the source's values into this record and raises Changed.
    virtual void SetValues(const T& source) = 0;

protected:
    IPlayerField() = default;
    IPlayerField(const IPlayerField&) = default;
    IPlayerField& operator=(const IPlayerField&) = default;

    void OnChanged() { Changed.Invoke(); }
};

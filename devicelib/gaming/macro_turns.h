// One macro operation at a time per mouse: each reads the whole table before
// it writes, so two at once would hand out the same bytes. A turn is waited
// for, not a lock held through the operation: progress events go out while an
// operation has its turn, and an operation that a client starts from its
// callback on the thread that has the turn is refused instead of waiting for
// itself.
#pragma once

namespace amlib::gaming {

class MacroTurn {
public:
    explicit MacroTurn(unsigned int uniqueId);  // waits until no other operation has the mouse
    ~MacroTurn();
    MacroTurn(const MacroTurn&) = delete;
    MacroTurn& operator=(const MacroTurn&) = delete;
    // False when this thread already has the mouse's turn.
    bool Granted() const { return granted_; }

private:
    unsigned int uniqueId_;
    bool granted_ = false;
};

}  // namespace amlib::gaming

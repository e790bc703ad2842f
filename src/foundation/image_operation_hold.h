// Image operations held off for a scope: taken at construction, given back
// when the scope ends, by a failure or early return too, or sooner by Release.
#pragma once

#include <utility>

namespace ubrix {

// Host: anything with AllowImageOperations(bool), whose holds nest (each
// false is matched by one true).
template <class Host>
class ImageOperationHold {
public:
    explicit ImageOperationHold(Host& host) : host_(host) { host_.AllowImageOperations(false); }
    ~ImageOperationHold() { Release(); }
    ImageOperationHold(const ImageOperationHold&) = delete;
    ImageOperationHold& operator=(const ImageOperationHold&) = delete;

    // Gives the hold back now, before what follows (a notice, a display).
    void Release() {
        if (!held_) return;
        held_ = false;
        host_.AllowImageOperations(true);
    }

    // Runs fn with the hold given back (fn takes a hold of its own), and
    // takes it again afterwards, also when fn fails.
    template <class Fn>
    void Passing(Fn&& fn) {
        Release();
        try {
            std::forward<Fn>(fn)();
        } catch (...) {
            Take();
            throw;
        }
        Take();
    }

private:
    void Take() {
        if (held_) return;
        host_.AllowImageOperations(false);
        held_ = true;
    }

    Host& host_;
    bool held_ = true;
};

}  // namespace ubrix

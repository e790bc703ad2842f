// The exception classes through which every failure travels to the edge of the
// user-started operation; the message is the text the user reads.
#pragma once

#include <stdexcept>
#include <string>

namespace ubrix {

extern const char* const io_error_message;
extern const char* const memory_allocation_fault_message;

// The text an edge (a reply, a box, a log line) gives for a caught failure:
// running out of memory (std::bad_alloc and its kin, or a container asked
// for more than it can hold) reads as memory_allocation_fault_message, never
// as the exception's own name; any other failure is its own text.
const char* FailureText(const std::exception& e);

// The file is not of the format the reader handles; chains of readers try the next one.
class format_mismatch : public std::runtime_error {
public:
    explicit format_mismatch(const std::string& what) : std::runtime_error(what) {}
};

// The file is of the reader's format but malformed or of an unsupported variant.
class format_error : public std::runtime_error {
public:
    explicit format_error(const std::string& what) : std::runtime_error(what) {}
};

class io_error : public std::runtime_error {
public:
    explicit io_error(const std::string& what) : std::runtime_error(what) {}
};

class memory_allocation_fault : public std::runtime_error {
public:
    explicit memory_allocation_fault(const std::string& what) : std::runtime_error(what) {}
};

// An operation requested in a state that forbids it.
class invalid_operation : public std::logic_error {
public:
    explicit invalid_operation(const std::string& what) : std::logic_error(what) {}
};

}  // namespace ubrix

// The two libcurl transfer callbacks of AM_HttpPost, visible for tests.
#pragma once

#include <cstddef>
#include <string>

namespace amlib {

// What is left of the body to send.
struct PostBodyCursor {
    const char* position = nullptr;
    std::size_t remaining = 0;
};

// libcurl read callback: copies up to size * count bytes; 0 ends the body.
std::size_t ReadPostBody(char* buffer, std::size_t size, std::size_t count, void* cursor);

// libcurl write callback: appends to a std::string; 0 (abort) when it cannot grow.
std::size_t CollectResponse(char* data, std::size_t size, std::size_t count, void* response);

}  // namespace amlib

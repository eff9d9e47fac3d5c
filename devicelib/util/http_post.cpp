// AM_HttpPost: a synchronous HTTP POST through libcurl's easy interface.
#include "devicelib/util/http_post.h"

#include <curl/curl.h>

#include <cstring>
#include <new>

#include "devicelib/amlib.h"
#include "platform/guarded.h"

namespace amlib {

std::size_t ReadPostBody(char* buffer, std::size_t size, std::size_t count, void* cursor) {
    auto* c = static_cast<PostBodyCursor*>(cursor);
    const std::size_t room = size * count;
    const std::size_t n = room < c->remaining ? room : c->remaining;
    if (n == 0) return 0;
    std::memcpy(buffer, c->position, n);
    c->position += n;
    c->remaining -= n;
    return n;
}

std::size_t CollectResponse(char* data, std::size_t size, std::size_t count, void* response) {
    auto* out = static_cast<std::string*>(response);
    const std::size_t n = size * count;
    try {
        out->append(data, n);
    } catch (...) {
        return 0;  // libcurl aborts the transfer; what arrived so far stays
    }
    return n;
}

}  // namespace amlib

AMLIB_API std::string AMLIB_CALL AM_HttpPost(const char* url, const char* body) try {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return std::string();

    std::string response;
    if (CURL* curl = curl_easy_init()) {
        amlib::PostBodyCursor cursor{body ? body : "", body ? std::strlen(body) : 0};
        curl_easy_setopt(curl, CURLOPT_URL, url);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &amlib::ReadPostBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &cursor);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &amlib::CollectResponse);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
        curl_easy_setopt(curl, CURLOPT_SSLENGINE_DEFAULT, 1L);
        // The server's certificate is checked against the host name (libcurl's
        // default): without that check anyone on the path could read and
        // answer what is posted.
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cursor.remaining));
        curl_easy_perform(curl);  // failures show as a short or empty answer
        curl_easy_cleanup(curl);
    }
    curl_global_cleanup();

    // The answer is text: it ends at its first zero byte.
    const std::size_t zero = response.find('\0');
    if (zero != std::string::npos) response.resize(zero);
    return response;
} catch (...) {
    return plat::Contained(std::string());
}

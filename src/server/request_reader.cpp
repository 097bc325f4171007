#include "server/request_reader.hpp"

#include "server/routes.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

namespace nuv::server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::string_view kTooLarge = "intestazione troppo grande";
constexpr std::string_view kMalformed = "richiesta non valida";
constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0";

// Beast's request parser, except that a field longer than a whole header is refused:
// Beast keeps a field's lengths in 16 bits and throws for a longer one. The reader never
// lets a field that long reach the parser; this keeps the parser itself from throwing.
class Parser final : public http::request_parser<http::string_body> {
    void on_field_impl(http::field name, beast::string_view name_string, beast::string_view value,
                       beast::error_code& error) override {
        if (name_string.size() + value.size() > kHeaderLimit) {
            error = http::error::header_limit;
            return;
        }
        get().insert(name, name_string, value);
    }
};

HttpAnswer closing(HttpAnswer answer) {
    answer.close = true;
    return answer;
}

HttpAnswer body_failure(std::string_view reason) {
    return closing(plain_answer(400, "Failed to buffer the request body: " + std::string(reason)));
}

}  // namespace

struct RequestReader::Impl {
    enum class Phase { Header, Routing, Body, Done, Refused, Ended };

    // Between reads it holds less than a header's limit (more is refused), so a read
    // always has kReadBytes of room; after a request, what came behind it.
    beast::flat_buffer buffer{kHeaderLimit + kReadBytes};
    std::optional<Parser> parser;
    Phase phase = Phase::Header;
    std::size_t header_scanned = 0;  // bytes searched for the header's end so far
    HttpRequest request;
    HttpAnswer refusal;

    Impl() { start(); }

    void start() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
        // The route decides the body's limit once the header is read (read_body).
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        phase = Phase::Header;
        header_scanned = 0;
    }

    // Hands the buffered bytes to the parser. The header goes over whole: Beast tells a bad
    // byte from a header too long by how the bytes came, and the answer must not depend on
    // that. A body goes over at most a header's limit at a time: when the parser needs
    // more than that to go on, what it waits for (a chunk's size line, the last chunk with
    // the trailer) is longer than a header may be, however the bytes came.
    Step parse() {
        try {
            while (phase == Phase::Header || phase == Phase::Body) {
                const auto data = buffer.data();
                std::size_t offered = std::min(data.size(), kHeaderLimit);
                if (phase == Phase::Header) {
                    const std::string_view held(static_cast<const char*>(data.data()), offered);
                    const auto end = held.find("\r\n\r\n", header_scanned > 3 ? header_scanned - 3 : 0);
                    if (end == std::string_view::npos) {
                        header_scanned = held.size();
                        return held.size() == kHeaderLimit ? refuse(closing(plain_answer(431, std::string(kTooLarge))))
                                                           : Step::More;
                    }
                    offered = end + 4;
                }
                if (offered == 0) return Step::More;
                // Wherever the parser stands in a chunked body, at least the last chunk's
                // 5 bytes ("0\r\n\r\n") are still to come; and Beast asserts (in debug
                // builds) that a last chunk it has begun is handed over with 5 bytes at least.
                // (The parser is not eager: it takes one chunk's line or data per call, so
                // this holds for every step.)
                if (phase == Phase::Body && parser->chunked() && offered < 5) return Step::More;
                beast::error_code error;
                const std::size_t used = parser->put(boost::asio::const_buffer(data.data(), offered), error);
                buffer.consume(used);
                if (error == http::error::need_more && phase == Phase::Body) {
                    if (offered == kHeaderLimit) return refuse(closing(plain_answer(431, std::string(kTooLarge))));
                    return Step::More;
                }
                if (error) return refuse(error);
                if (phase == Phase::Header) {
                    if (!parser->is_header_done()) return refuse(http::error::bad_field);
                    return header_read();
                }
                if (parser->is_done()) return request_read();
                if (used == 0) return Step::More;
            }
            return Step::More;
        } catch (const std::exception& failure) {
            // Nothing a client sends may end more than its own connection.
            if (phase == Phase::Body) return refuse(body_failure(failure.what()));
            return refuse(closing(plain_answer(400, std::string(kMalformed))));
        }
    }

    Step header_read() {
        phase = Phase::Routing;
        const auto& header = parser->get();
        // A transfer coding other than a final chunked leaves the body's end unknown: its
        // bytes must not pass for the next request.
        if (header.count(http::field::transfer_encoding) > 0 && !parser->chunked())
            return refuse(closing(plain_answer(400, std::string(kMalformed))));
        request = HttpRequest{};
        request.method = std::string(header.method_string());
        request.target = std::string(header.target());
        for (const auto& field : header) request.headers.emplace_back(field.name_string(), field.value());
        return Step::Header;
    }

    Step request_read() {
        phase = Phase::Done;
        request.body = std::move(parser->get().body());
        return Step::Request;
    }

    Step refuse(beast::error_code error) {
        if (error == http::error::header_limit) return refuse(closing(plain_answer(431, std::string(kTooLarge))));
        if (phase == Phase::Body) {
            if (error == http::error::body_limit) return refuse(command_body_too_long());
            return refuse(body_failure(error.message()));
        }
        // HTTP/2's connection preface is no HTTP/1 request: there is nothing to answer it.
        const auto data = buffer.data();
        const std::string_view read(static_cast<const char*>(data.data()), data.size());
        if (read.substr(0, kHttp2Preface.size()) == kHttp2Preface) {
            phase = Phase::Ended;
            return Step::Ended;
        }
        return refuse(closing(plain_answer(400, std::string(kMalformed))));
    }

    Step refuse(HttpAnswer answer) {
        phase = Phase::Refused;
        refusal = std::move(answer);
        return Step::Refused;
    }
};

RequestReader::RequestReader() : impl_(std::make_unique<Impl>()) {}
RequestReader::~RequestReader() = default;

std::span<char> RequestReader::space() {
    auto& buffer = impl_->buffer;
    // A body is read in large steps; a header into what the buffer has room for, at least
    // 512 bytes, so that an idle connection holds little memory.
    const std::size_t wanted = impl_->phase == Impl::Phase::Body
                                   ? kReadBytes
                                   : std::max<std::size_t>(512, buffer.capacity() - buffer.size());
    const std::size_t room = std::min({wanted, kReadBytes, buffer.max_size() - buffer.size()});
    const auto prepared = buffer.prepare(room);
    return {static_cast<char*>(prepared.data()), prepared.size()};
}

RequestReader::Step RequestReader::received(std::size_t count) {
    impl_->buffer.commit(count);
    return impl_->parse();
}

RequestReader::Step RequestReader::ended() {
    switch (impl_->phase) {
    case Impl::Phase::Header:
        if (!begun()) {
            impl_->phase = Impl::Phase::Ended;
            return Step::Ended;
        }
        return impl_->refuse(closing(plain_answer(400, std::string(kMalformed))));
    case Impl::Phase::Body:
        return impl_->refuse(http::error::partial_message);
    default:
        impl_->phase = Impl::Phase::Ended;
        return Step::Ended;
    }
}

RequestReader::Step RequestReader::read_body(std::uint64_t limit) {
    Impl& impl = *impl_;
    impl.phase = Impl::Phase::Body;
    if (impl.parser->is_done()) return impl.request_read();
    // The parser checks a declared length against its limit only while it reads the
    // header; a chunked body is checked as it comes.
    if (const auto declared = impl.parser->content_length(); declared && *declared > limit)
        return impl.refuse(command_body_too_long());
    impl.parser->body_limit(limit);
    return impl.parse();
}

RequestReader::Step RequestReader::next() {
    // What a large body took is given back while the connection waits.
    if (impl_->buffer.size() == 0 && impl_->buffer.capacity() > kHeaderLimit) impl_->buffer.shrink_to_fit();
    impl_->start();
    return impl_->parse();
}

HttpRequest& RequestReader::request() { return impl_->request; }

unsigned RequestReader::version() const { return impl_->parser->get().version(); }

bool RequestReader::keep_alive() const { return impl_->parser->is_header_done() && impl_->parser->keep_alive(); }

bool RequestReader::complete() const { return impl_->parser->is_done(); }

bool RequestReader::begun() const {
    return impl_->phase != Impl::Phase::Header || impl_->buffer.size() > 0;
}

HttpAnswer RequestReader::refusal() const { return impl_->refusal; }

std::string RequestReader::take_unread() {
    const auto data = impl_->buffer.data();
    std::string unread(static_cast<const char*>(data.data()), data.size());
    impl_->buffer.consume(data.size());
    return unread;
}

}  // namespace nuv::server

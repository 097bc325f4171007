// The non-template parts of Boost.Asio and Boost.Beast, compiled once here rather than in
// every file that uses them (BOOST_ASIO_SEPARATE_COMPILATION, BOOST_BEAST_SEPARATE_COMPILATION).

#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>

// Boost.JSON's separately-compiled part alone: the fuzzer links nothing else of Boost,
// and the core's boost_impl.cpp (Asio, Beast, TLS, URL) costs four times its compile
// time under the fuzzer's sanitizers.
#include <boost/json/src.hpp>

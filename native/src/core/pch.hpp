// Heavy, stable headers shared by most of the core; precompiled once.
#pragma once
#include <spdlog/spdlog.h>
#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/*
 * Turns the shard settings into a zero-based index and a total, or into the text of an error.
 * read_shard first settles which kind of setting is in use and passes the raw text to engine_shard
 * or own_shard. Both parse through read_count, but the engine's index is already zero-based while
 * our own starts at 1. With nothing set, the result holds neither a shard nor an error.
 */
#include "runner/command_line/shard_setting.h"
#include "runner/core/settings.h"

#include "runner/core/number_reading.h"

namespace runner {
namespace {

constexpr std::string_view kTotalShards = "TEST_TOTAL_SHARDS";
constexpr std::string_view kShardIndex = "TEST_SHARD_INDEX";

// Digits only: no sign, no spaces.
std::optional<std::size_t> read_count(std::string_view text) {
  // The plus sign is turned away before read_unsigned sees the text.
  if (text.empty() || text.front() == '+') return std::nullopt;
  return read_unsigned(text).value;
}

// The text between double quotes, as it is: shard settings are shown unescaped.
std::string in_plain_quotes(std::string_view text) {
  // Appended, not "\"" + std::string: GCC 12 raises a false -Wrestrict on that at -O3.
  std::string quoted_text = "\"";
  quoted_text += text;
  quoted_text += "\"";
  return quoted_text;
}

ShardChoice engine_shard(const std::optional<std::string>& total_text,
                         const std::optional<std::string>& index_text) {
  // The caller makes sure that at least one of the two is set, so if the total is there, the index
  // is the missing one, and the other way round.
  if (!total_text || !index_text) {
    return {std::nullopt, std::string(total_text ? kShardIndex : kTotalShards) + " is not set but " +
                              std::string(total_text ? kTotalShards : kShardIndex) +
                              " is: set both or neither"};
  }
  const std::optional<std::size_t> total = read_count(*total_text);
  if (!total || *total == 0) {
    return {std::nullopt, std::string(kTotalShards) + " must be a whole number of at least 1, not " +
                              in_plain_quotes(*total_text)};
  }
  const std::optional<std::size_t> index = read_count(*index_text);
  // The total is known to be at least 1 by now. With a total of 3 the indexes 0 to 2 pass and 3 is
  // refused; the test for an empty `index` must come first, as it guards the dereference.
  if (!index || *index >= *total) {
    return {std::nullopt, std::string(kShardIndex) + " must be a whole number below " +
                              std::string(kTotalShards) + " (" + *total_text + "), not " +
                              in_plain_quotes(*index_text)};
  }
  return {Shard{*index, *total}, {}};
}

ShardChoice own_shard(const std::string& text) {
  const std::size_t slash = text.find('/');
  // Without a slash both numbers stay empty and the check below refuses the text. The first slash
  // splits it, so "1/3/5" leaves "3/5" as the total, which is not a number.
  const std::optional<std::size_t> index =
      slash == std::string::npos ? std::nullopt : read_count(std::string_view(text).substr(0, slash));
  const std::optional<std::size_t> total =
      slash == std::string::npos ? std::nullopt : read_count(std::string_view(text).substr(slash + 1));
  // An index of at least 1 that is not above the total implies a total of at least 1, so "1/0"
  // fails here without a check of its own.
  if (!index || !total || *index == 0 || *index > *total) {
    return {std::nullopt, std::string(setting::kShard) +
                              " must be INDEX/TOTAL with 1 <= INDEX <= TOTAL, not " + in_plain_quotes(text)};
  }
  // "3/3" becomes index 2 of 3. The subtraction cannot wrap, because 0 was refused above.
  return {Shard{*index - 1, *total}, {}};
}

}  // namespace

ShardChoice read_shard(const Environment& env) {
  const std::optional<std::string> total = env(kTotalShards);
  const std::optional<std::string> index = env(kShardIndex);
  const std::optional<std::string> own = env(setting::kShard);
  // Presence counts, not content: a variable that is set but empty still conflicts with the other
  // kind.
  if (own && (total || index)) {
    return {std::nullopt, std::string(setting::kShard) + " and the test engine's " +
                              std::string(kTotalShards) + "/" + std::string(kShardIndex) +
                              " are both set: use one"};
  }
  if (own) return own_shard(*own);
  if (total || index) return engine_shard(total, index);
  return {};
}

}  // namespace runner

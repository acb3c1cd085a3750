/*
 * Checks a decoder against one table row. It explains the row's payload as a request, then
 * explains the row's reply against that same sent text, comparing names and fields in order.
 */
#include "exchange_case.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvex::decode {

void PrintTo(const ExchangeCase& exchange, std::ostream* out) { *out << exchange.label; }

void ExpectExchange(const CommandDecoder& decoder, const ExchangeCase& exchange) {
  const SentText sent{exchange.payload};
  const auto request = decoder.explainRequest(sent);
  // An ASSERT here stops the test before the empty optional below could be dereferenced.
  ASSERT_TRUE(request.has_value()) << exchange.payload;
  EXPECT_EQ(request->name, exchange.requestName);
  EXPECT_THAT(request->fields, ::testing::ElementsAreArray(exchange.requestFields));
  if (exchange.requestNotes) {
    EXPECT_EQ(request->notes, *exchange.requestNotes);
  }

  const Explanation reply = decoder.explainReply(sent, exchange.reply);
  EXPECT_TRUE(reply.known);
  EXPECT_EQ(reply.name, exchange.replyName);
  EXPECT_THAT(reply.fields, ::testing::ElementsAreArray(exchange.replyFields));
}

}  // namespace corvex::decode

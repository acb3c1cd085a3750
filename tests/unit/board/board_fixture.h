// A board driven by hand, the way a host talks to it: payloads go out framed, replies come
// back once the line has been silent.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "board.h"

namespace corvex::board {

// Frames a payload the way a host does, independently of the board's parser.
inline std::string Framed(const std::string& payload) {
  const std::size_t length = (10 + payload.size() + 4) / 2;
  char header[16];
  std::snprintf(header, sizeof header, "01%02X%02X0304", static_cast<unsigned>(length & 0xFF),
                static_cast<unsigned>(length >> 8));
  return header + payload + "0000";
}

// One payload and the board's whole reply to it, line end included.
struct ExchangeCase {
  std::string payload;
  std::string reply;
};

inline void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << '"' << c.payload << '"'; }

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() { Make({}); }

  void Make(BoardSetup setup) {
    setup.name = "COM3";
    setup.log = &log_;
    setup.trace = &trace_;
    board_ = std::make_unique<Board>(std::move(setup));
  }

  // A board set up by scenario text, which must be valid.
  void MakeFromScenario(std::string_view json) {
    BoardSetup setup;
    std::string error;
    ASSERT_EQ(setup.scenario.Parse(json, error), 0) << error;
    Make(std::move(setup));
  }

  // Writes the text and returns everything the board sends back once the line is silent.
  std::string Send(const std::string& text) {
    now_ += std::chrono::milliseconds(100);
    board_->Receive(text, now_);
    now_ += FrameParser::kDefaultSilence;
    board_->Tick(now_);
    return board_->TakeOutput(now_);
  }

  std::string Exchange(const std::string& payload) { return Send(Framed(payload)); }

  std::ostringstream log_;
  std::ostringstream trace_;
  std::unique_ptr<Board> board_;
  TimePoint now_ = TimePoint() + std::chrono::hours(1);
};

}  // namespace corvex::board

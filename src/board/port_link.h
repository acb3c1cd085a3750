// The name hosts open, DIR/COMn, as a symbolic link to the board's pty slave. A link left
// behind by an earlier board is replaced; one that a live board serves, and anything that is not
// a link, is not touched. The live board is known by the lock it holds on DIR/COMn.lock for its
// lifetime, which the system drops however the board ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvex::board {

class PortLink {
 public:
  // Makes `link` point at `target`; nullopt with the reason in `error` when it cannot (the
  // reason names a live board that serves the link already).
  static std::optional<PortLink> Create(const std::filesystem::path& link,
                                        const std::filesystem::path& target, std::string& error);

  PortLink(PortLink&& other) noexcept;
  PortLink& operator=(PortLink&& other) noexcept;
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink() { Remove(); }

  [[nodiscard]] const std::filesystem::path& Path() const { return link_; }

  // Removes the link unless it has been made to point elsewhere since, and gives up the lock.
  void Remove();

 private:
  PortLink(std::filesystem::path link, std::filesystem::path target, int lockFd)
      : link_(std::move(link)), target_(std::move(target)), lockFd_(lockFd) {}

  std::filesystem::path link_;
  std::filesystem::path target_;
  int lockFd_ = -1;
};

}  // namespace corvex::board

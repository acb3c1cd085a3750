// The name hosts open, DIR/COMn, as a symbolic link to the board's pty slave. A link left
// behind by an earlier board is replaced; anything else at that name is not touched.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvex::board {

class PortLink {
 public:
  // Makes `link` point at `target`; nullopt with the reason in `error` when it cannot.
  static std::optional<PortLink> Create(const std::filesystem::path& link,
                                        const std::filesystem::path& target, std::string& error);

  PortLink(PortLink&& other) noexcept;
  PortLink& operator=(PortLink&& other) noexcept;
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink() { Remove(); }

  [[nodiscard]] const std::filesystem::path& Path() const { return link_; }

  // Removes the link unless another board has taken the name over since.
  void Remove();

 private:
  PortLink(std::filesystem::path link, std::filesystem::path target)
      : link_(std::move(link)), target_(std::move(target)) {}

  std::filesystem::path link_;
  std::filesystem::path target_;
};

}  // namespace corvex::board

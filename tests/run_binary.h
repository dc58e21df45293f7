// Runs the brimlet binary as a child process (argv only, no shell) and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace brim::test {

/// How a run of the binary ended.
struct BinaryRun {
  int status = -1;  ///< the exit status; -1 when it did not start or died of a signal
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Runs `BRIMLET_BINARY args...` in `folder` (which receives its output files and is its data
/// folder), with `extraEnv` ("NAME=value") added to this process's environment.
inline BinaryRun runBinary(const std::vector<std::string>& args, const std::filesystem::path& folder,
                           const std::vector<std::string>& extraEnv = {}) {
  std::string binary = BRIMLET_BINARY;
  std::vector<std::string> words = {binary};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"BRIMLET_DATA_DIR=" + folder.string()};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("BRIMLET_DATA_DIR=", 0) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string outFile = (folder / "stdout.txt").string(), errFile = (folder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  BinaryRun run;
  if (rc != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
  };
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  return run;
}

}  // namespace brim::test

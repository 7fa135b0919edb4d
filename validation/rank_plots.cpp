/*
 * Builds a gnuplot script for a rank histogram, passes it through a child process and saves the
 * picture that comes back. The child starts on two pipes; the parent closes the ends it handed
 * over, feeds the script and collects the output in one poll loop, then reaps the child and judges
 * its exit status. Failures travel as exceptions up to the loop over the histograms, which turns
 * them into messages.
 */
#include "rank_plots.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <svmh/output_files.h>

extern char** environ;

namespace svmh {

namespace {

// The error number is a parameter because posix_spawnp returns its code instead of setting errno.
[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// While it lives, a write to a gnuplot that has ended fails with EPIPE
// instead of ending the process by SIGPIPE; the signal it raised on this
// thread is taken before the mask is put back.
struct broken_pipe_held {
  sigset_t held;
  sigset_t previous;
  broken_pipe_held() {
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
  }
  ~broken_pipe_held() {
    const timespec now = {0, 0};
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      sigtimedwait(&held, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  broken_pipe_held(const broken_pipe_held&) = delete;
  broken_pipe_held& operator=(const broken_pipe_held&) = delete;
};

// Both ends of a pipe, closed when it goes.
struct pipe_ends {
  int read = -1;
  int write = -1;
  pipe_ends() {
    int fds[2];
    // Close-on-exec keeps the child from inheriting spare copies of the ends; a spare write end of
    // its own input would keep it from ever seeing end of file. The dup2 copies made at the start
    // do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      fail("cannot make a pipe", errno);
    }
    read = fds[0];
    write = fds[1];
  }
  ~pipe_ends() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) {
      ::close(read);
    }
    // -1 marks the end as closed, so the destructor can follow an explicit close without closing a
    // descriptor number that has since been reused.
    read = -1;
  }
  void close_write() {
    if (write >= 0) {
      ::close(write);
    }
    write = -1;
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
};

pid_t start_without_shell(const std::string& program, const pipe_ends& in, const pipe_ends& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    fail("cannot start " + program, error);
  }
  return pid;
}

// Writes the script and reads the output side by side, so that neither pipe
// fills while the other waits. Returns the errno of a failed write or read, or 0.
int exchange(pipe_ends& in, pipe_ends& out, const std::string& script, std::string& output) {
  ::fcntl(in.write, F_SETFL, O_NONBLOCK);
  // The write end is non-blocking so that a script larger than the pipe's free space goes out in
  // pieces; sent marks where the next piece starts.
  std::size_t sent = 0;
  if (script.empty()) {
    in.close_write();
  }
  char buffer[1 << 16];
  while (out.read >= 0) {
    pollfd fds[2] = {{out.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    // Once the script's end is closed only the output is polled, and fds[1].revents stays 0.
    if (::poll(fds, in.write >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (in.write >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in.write, script.data() + sent, script.size() - sent);
      // EAGAIN and EINTR leave sent as it was, and the next round tries again.
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        in.close_write();  // gnuplot stopped reading; its status says why
      } else if (n > 0) {
        sent += static_cast<std::size_t>(n);
      }
      // Closing gives gnuplot its end of input; without it gnuplot would wait for more commands
      // and the output would not end.
      if (sent == script.size()) {
        in.close_write();
      }
    }
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::read(out.read, buffer, sizeof buffer);
      if (n < 0 && errno != EINTR) {
        return errno;
      }
      if (n == 0) {
        out.close_read();
      } else if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  return 0;
}

}  // namespace

std::string rank_histogram_script(const rank_histogram& h, const calibration_design& d) {
  std::string script = "set terminal png size 640,400\nset output\n$ranks << EOD\n";
  for (std::size_t b = 0; b < h.counts.size(); ++b) {
    script += std::to_string(b) + " " + std::to_string(h.counts[b]) + "\n";
  }
  // With 1000 replications in 20 bins the line lies at 50, the height that uniform ranks would
  // give.
  const double expected = static_cast<double>(d.replications) / d.bins;
  script += "EOD\nset title \"rank of the true " + h.name + " among " + std::to_string(d.n_draws) +
            " draws, " + std::to_string(d.replications) +
            " replications\" noenhanced\n"
            "set style fill solid 0.6\nset yrange [0:*]\nset xlabel 'bin'\nset ylabel 'count'\n"
            "set key off\nplot $ranks using 1:2 with boxes, " +
            std::to_string(expected) + " with lines lw 2\n";
  return script;
}

std::string run_gnuplot(const std::string& script, const std::string& program) {
  pipe_ends in;
  pipe_ends out;
  const pid_t pid = start_without_shell(program, in, out);
  // The parent's copies must go before the exchange: with out.write still open here the read would
  // never reach end of file, and with in.read open a gnuplot that has ended would not break the
  // pipe.
  in.close_read();
  out.close_write();
  std::string output;
  int error = 0;
  {
    const broken_pipe_held held;  // after the start, so that gnuplot has the usual mask
    error = exchange(in, out, script, output);
  }
  in.close_write();
  out.close_read();
  int status = 0;
  // The child is reaped before the throws below, so that a reported failure leaves no zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (error != 0) {
    fail("cannot talk to " + program, error);
  }
  // The message shows the raw wait status: on Linux an exit code of 1 appears as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " failed (status " + std::to_string(status) + ")");
  }
  if (output.empty()) {
    throw std::runtime_error(program + " drew nothing");
  }
  return output;
}

std::vector<std::string> plot_rank_histograms(const calibration_design& d,
                                              const std::vector<rank_histogram>& hists,
                                              const std::string& dir, const std::string& program) {
  std::vector<std::string> problems;
  for (const rank_histogram& h : hists) {
    try {
      write_whole_file(dir + "/ranks_" + h.name + ".png",
                       run_gnuplot(rank_histogram_script(h, d), program));
    } catch (const std::exception& e) {
      problems.push_back("the rank histogram of " + h.name + ": " + e.what());
    }
  }
  return problems;
}

}  // namespace svmh

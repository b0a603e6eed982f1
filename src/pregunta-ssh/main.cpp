// ssh runs this as SSH_ASKPASS with its question as the argument. The question goes to
// the program that started ssh, over the socket TARVENIX_PREGUNTA_SSH names; the answer
// comes back on standard output, and the exit status says whether there was one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = std::getenv("TARVENIX_PREGUNTA_SSH");
    if (!path || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "tarvenix-pregunta-ssh: sin programa al que preguntar\n");
        return 1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "tarvenix-pregunta-ssh: %s\n", std::strerror(errno));
        return 1;
    }
    const char *kind = std::getenv("SSH_ASKPASS_PROMPT");
    const std::string question = argc > 1 ? argv[1] : "";
    if (!writeAll(fd, std::string(kind ? kind : "") + '\n' + std::to_string(question.size()) + '\n' + question))
        return 1;
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    if (answer.empty() || answer[0] != '1')
        return 1;
    std::fwrite(answer.data() + 1, 1, answer.size() - 1, stdout);
    std::fputc('\n', stdout);
    return 0;
}

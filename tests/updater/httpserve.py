"""A tiny HTTP server on 127.0.0.1 for the updater's tests.

Serves the files of the folder given as the first argument and a few fixed answers:
  /missing         404
  /redirect/NAME   302 to /NAME
  /tofile          302 to a file:// address
  /truncated/NAME  announces the full length of NAME and sends half of it
  /secret/NAME     NAME only with the user "kiosk" and the password "s3cret"
Prints the port on the first line and ends when its standard input closes (or after
two minutes).
"""
import base64
import http.server
import os
import sys
import threading

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_file(self, name, truncate=False):
        path = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2] if truncate else data)
        if truncate:
            self.wfile.flush()
            self.close_connection = True

    def do_GET(self):
        p = self.path
        if p.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/" + p[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p == "/tofile":
            self.send_response(302)
            self.send_header("Location", "file:///etc/hostname")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p.startswith("/truncated/"):
            self.send_file(p[len("/truncated/"):], truncate=True)
        elif p.startswith("/secret/"):
            expected = "Basic " + base64.b64encode(b"kiosk:s3cret").decode()
            if self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="updates"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_file(p[len("/secret/"):])
        elif p == "/missing":
            self.send_error(404)
        else:
            self.send_file(p[1:])


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)


def stop_when_stdin_closes():
    sys.stdin.read()
    server.shutdown()


threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
threading.Timer(120, server.shutdown).start()
server.serve_forever()
os._exit(0)

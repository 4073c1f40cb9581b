#!/usr/bin/env python3
"""Loopback peer of the hosted application API's reader paths, for tests and development.

    hosted-peer.py [--port N] [--lifetime SECONDS] [--key-hex HEX]

  POST /auth/user               {"userType":"anonUser"} -> an anonymous reading token;
                                {"userType":"clientUser"} with "Authorization: Bearer <session>"
                                (an HS256 token of the run's key naming the user in "sub") ->
                                profile, accessToken (HS256, the GraphQL claims) and expiresAt.
  POST /reader/translation      the translation request record -> the JSON answer, or for a
  POST /labs/translation        Dharmamitra "explain-grammar" request an NDJSON explanation stream.
  POST /auth/google/translate   {text, requested_language: {to, from}} -> {translation}.
  POST /auth/dharmamitra        the provider's own event stream (text/event-stream).
  POST /bhashini/pipeline       the public pipeline's answer shape.

Hosted requests (Google, the context purpose, every Sanskrit source; in Labs Google and
Dharmamitra) need a bearer token from /auth/user. The layer key of a request (or a "[key]" in a Google text) picks a behaviour:
"slow" (answers after 60 s), "oversize" (an answer over its limit), "wrong-identity" (the
answer names another verse), "status-500", "incomplete" (a stream without its end),
"no-start" (a stream that starts with text).

The signing key is shared with the GraphQL peer: KIRAV_GRAPHQL_PEER_KEY (hex) or --key-hex,
else a random one printed as "key=<hex>" on the second line. Listens on 127.0.0.1 only, prints
"http://127.0.0.1:PORT" on its first line, and stops by itself after the lifetime (default
300 s, at most 3600 s).
"""

import argparse
import base64
import hashlib
import hmac
import json
import os
import re
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_BODY = 24_000
CLAIMS_KEY = "https://hasura.io/jwt/claims"
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
TOKEN_SECONDS = 3600


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def unb64url(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def sign(key, claims):
    head = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode())
    body = b64url(json.dumps(claims, separators=(",", ":")).encode())
    mac = hmac.new(key, f"{head}.{body}".encode(), hashlib.sha256).digest()
    return f"{head}.{body}.{b64url(mac)}"


def verify(key, token):
    """The claims of an unexpired HS256 token of the run's key, else None."""
    parts = token.split(".")
    if len(parts) != 3:
        return None
    try:
        if json.loads(unb64url(parts[0])).get("alg") != "HS256":
            return None
        expected = hmac.new(key, f"{parts[0]}.{parts[1]}".encode(), hashlib.sha256).digest()
        if not hmac.compare_digest(expected, unb64url(parts[2])):
            return None
        claims = json.loads(unb64url(parts[1]))
    except (ValueError, UnicodeDecodeError):
        return None
    if not isinstance(claims, dict):
        return None
    if isinstance(claims.get("exp"), (int, float)) and claims["exp"] < time.time():
        return None
    return claims


def make_handler(key):
    class Handler(BaseHTTPRequestHandler):
        server_version = "hosted-peer"
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send_bytes(self, status, data, content_type):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True

        def answer(self, status, body):
            self.send_bytes(status, json.dumps(body, ensure_ascii=False).encode("utf-8"), "application/json")

        def stream(self, content_type, pieces, declared=None):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            if declared is not None:
                self.send_header("Content-Length", str(declared))
            self.send_header("Connection", "close")
            self.end_headers()
            for piece in pieces:
                self.wfile.write(piece)
                self.wfile.flush()
            self.close_connection = True

        def read_json(self):
            try:
                length = int(self.headers.get("Content-Length", "0"))
            except ValueError:
                return None
            if length <= 0 or length > MAX_BODY:
                return None
            try:
                return json.loads(self.rfile.read(length).decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                return None

        def bearer_claims(self):
            auth = self.headers.get("Authorization", "")
            return verify(key, auth[7:]) if auth.startswith("Bearer ") else None

        def signed_in(self):
            claims = self.bearer_claims()
            return bool(claims and isinstance(claims.get("sub"), str) and UUID.match(claims["sub"]))

        def slow(self):
            # Long enough for any client time-out; ends early when the client goes away.
            for _ in range(600):
                time.sleep(0.1)

        def do_POST(self):
            routes = {
                "/auth/user": self.auth_user,
                "/reader/translation": self.translation,
                "/labs/translation": self.translation,
                "/auth/google/translate": self.google,
                "/auth/dharmamitra": self.dharmamitra,
                "/bhashini/pipeline": self.bhashini,
            }
            route = routes.get(self.path)
            if route is None:
                return self.answer(404, {"error": "Not found"})
            try:
                route()
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_GET(self):
            self.answer(405, {"error": "POST only"})

        def auth_user(self):
            body = self.read_json()
            kind = body.get("userType") if isinstance(body, dict) else None
            now = int(time.time())
            if kind == "anonUser":
                token = sign(key, {"role": "anonymous", "iat": now, "exp": now + TOKEN_SECONDS,
                                   CLAIMS_KEY: {"x-hasura-default-role": "anonymous",
                                                "x-hasura-allowed-roles": ["anonymous"]}})
                return self.answer(200, {"accessToken": token})
            if kind != "clientUser":
                return self.answer(400, {"error": "Invalid API request."})
            claims = self.bearer_claims()
            user = claims.get("sub") if claims else None
            if not isinstance(user, str) or not UUID.match(user):
                return self.answer(401, {"error": "Session expired"})
            expires = now + TOKEN_SECONDS
            token = sign(key, {"sub": user, "iat": now, "exp": expires,
                               CLAIMS_KEY: {"x-hasura-user-id": user, "x-hasura-default-role": "user",
                                            "x-hasura-allowed-roles": ["user"]}})
            profile = {"_id": user, "user_role": "user", "email": "reader@example.org", "full_name": "Test Reader",
                       "avatar_url": None, "partner_role": None, "partner_status": None, "paths": []}
            self.answer(200, {"profile": profile, "accessToken": token, "expiresAt": expires * 1000})

        def translation(self):
            req = self.read_json()
            if not isinstance(req, dict) or req.get("version") != 1 or not isinstance(req.get("identity"), dict):
                return self.answer(400, {"error": "Invalid API request."})
            source, layer = req.get("source"), req["identity"].get("layer")
            if not isinstance(source, str) or not source.strip() or not isinstance(layer, str):
                return self.answer(400, {"error": "Invalid API request."})
            if self.path == "/labs/translation":
                # Labs asks Bhashini without a token; Google and Dharmamitra need the account.
                hosted = req.get("provider") in ("google", "dharmamitra")
            else:
                hosted = (req.get("provider") == "google" or req.get("purpose") == "context"
                          or req.get("sourceLanguage") == "sa")
            if hosted and not self.signed_in():
                return self.answer(401, {"error": "Account verification required"})
            if layer == "status-500":
                return self.answer(500, {"error": "Provider failed"})
            if layer == "slow":
                self.slow()
            echo = {k: v for k, v in req.items() if k != "source"}
            if layer == "wrong-identity":
                echo["identity"] = dict(req["identity"], verse="another-verse", location="/another")
            if req.get("provider") == "dharmamitra" and req.get("mode") == "explain-grammar":
                return self.explanation(echo, source, layer)
            text = f"[{req.get('targetLanguage')}] {source}"
            if layer == "oversize":
                text += " " + "x" * 100_000
            self.answer(200, dict(echo, translation=text))

        def explanation(self, echo, source, layer):
            start = dict(echo, type="start")
            lines = [] if layer == "no-start" else [start]
            for word in source.split():
                lines.append({"type": "delta", "text": word + " "})
            if layer == "oversize":
                lines.extend({"type": "delta", "text": "y" * 20_000} for _ in range(14))
            if layer != "incomplete":
                lines.append({"type": "complete"})
            pieces = [(json.dumps(line, ensure_ascii=False) + "\n").encode("utf-8") for line in lines]
            self.stream("application/x-ndjson", pieces)

        def google(self):
            req = self.read_json()
            if not self.signed_in():
                return self.answer(401, {"error": "Account verification required"})
            lang = req.get("requested_language") if isinstance(req, dict) else None
            text = req.get("text") if isinstance(req, dict) else None
            if not isinstance(text, str) or not isinstance(lang, dict) or not isinstance(lang.get("to"), str):
                return self.answer(400, {"error": "Invalid API request."})
            if "[slow]" in text:
                self.slow()
            if "[status-500]" in text:
                return self.answer(500, {"error": "Provider failed"})
            translation = f"[{lang['to']}] {text}"
            if "[oversize]" in text:
                translation += " " + "x" * 100_000
            self.answer(200, {"translation": translation, "detectedSourceLanguage": lang.get("from")})

        def dharmamitra(self):
            req = self.read_json()
            if not isinstance(req, dict) or not isinstance(req.get("input_sentence"), str):
                return self.answer(400, {"error": "Invalid API request."})
            text, mode = req["input_sentence"], req.get("mode")
            events = [{"type": "start"}]
            for word in text.split():
                events.append({"type": "text-delta", "delta": ("gloss of " if mode == "explain-grammar" else "") + word + " "})
            if "[error]" in text:
                events.append({"type": "error", "errorText": "model unavailable"})
            if "[length]" in text:
                events.append({"type": "finish", "finishReason": "length"})
            else:
                events.append({"type": "finish", "finishReason": "stop"})
            pieces = [f"data: {json.dumps(e, ensure_ascii=False)}\n\n".encode("utf-8") for e in events]
            if "[incomplete]" not in text:
                pieces.append(b"data: [DONE]\n\n")
            self.stream("text/event-stream", pieces)

        def bhashini(self):
            req = self.read_json()
            try:
                source = req["inputData"]["input"][0]["source"]
                target = req["pipelineTasks"][0]["config"]["language"]["targetLanguage"]
            except (KeyError, IndexError, TypeError):
                return self.answer(400, {"error": "Invalid API request."})
            out = "" if "[blank]" in source else f"[{target}] {source}"
            self.answer(200, {"pipelineResponse": [{"taskType": "translation", "output": [{"source": source, "target": out}]}]})

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--key-hex", default=os.environ.get("KIRAV_GRAPHQL_PEER_KEY", ""))
    args = parser.parse_args()
    lifetime = max(1.0, min(3600.0, args.lifetime))
    printed_key = not args.key_hex
    key_hex = args.key_hex or secrets.token_hex(32)
    try:
        key = bytes.fromhex(key_hex)
    except ValueError:
        sys.exit("hosted-peer: the key must be hex")
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(key))
    server.daemon_threads = True
    print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
    if printed_key:
        print(f"key={key_hex}", flush=True)
    timer = threading.Timer(lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever()
    finally:
        server.server_close()


if __name__ == "__main__":
    main()

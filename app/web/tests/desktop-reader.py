#!/usr/bin/env python3
"""The scripture reader in the real desktop window, driven through WebKitWebDriver (inside an
X server), against the loopback GraphQL and hosted API peers:

    desktop-reader.py KIRAV_SH SCREENSHOT

Starts both peers with one signing key of this run, opens a chapter of the Bhagavad Gita in the
window, waits for its first window of five verses and keeps a screenshot, then moves to the next
window and back a few times and prints the time measured in the page from "next" to the new
window on screen (window.__kiravNextMs).
"""
import os
import re
import secrets
import statistics
import subprocess
import sys
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

ROOT = Path(__file__).resolve().parents[3]


def start_peer(command, pattern, env):
    peer = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=env)
    line = peer.stdout.readline()
    match = re.search(pattern, line)
    if not match:
        peer.kill()
        raise SystemExit(f"desktop reader: {command[1]} printed no address")
    return peer, match.group(0)


def shoot(path):
    # The X server's own picture of the screen (WebKit's WebDriver snapshot may wait for a paint).
    subprocess.run(["import", "-window", "root", "-crop", "1280x800+0+0", "+repage", path], check=True, timeout=20)


def main():
    binary, shot = sys.argv[1], sys.argv[2]
    key = secrets.token_hex(32)
    peer_env = {**os.environ, "KIRAV_GRAPHQL_PEER_KEY": key}
    peers = []
    try:
        gql, gql_url = start_peer(["node", str(ROOT / "tools/peers/graphql-peer/peer.mjs"), "--lifetime", "120"],
                                  r"http://127\.0\.0\.1:\d+/v1/graphql", peer_env)
        peers.append(gql)
        hosted, api_url = start_peer(["python3", str(ROOT / "tools/peers/hosted-peer.py"), "--lifetime", "120"],
                                     r"http://127\.0\.0\.1:\d+", peer_env)
        peers.append(hosted)
        # The window reads its services from the environment it starts in.
        os.environ.update({"KIRAV_GRAPHQL_URL": gql_url, "KIRAV_API_BASE_URL": api_url, "KIRAV_DEVELOPMENT": "1"})
        options = Options()
        options.binary_location = binary
        options.add_argument("--automation")
        options.set_capability("browserName", "kirav-sh")
        driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
        try:
            driver.set_page_load_timeout(10)
            driver.set_window_size(1280, 800)
            driver.get("kirav://app/bhagavad-gita/1")
            wait = WebDriverWait(driver, 20)
            wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "[data-testid=verse-view][data-window='1-5'] "
                                                                      "[data-testid=verse-card]")) == 5)
            shoot(shot)
            for _ in range(4):
                driver.find_element(By.CSS_SELECTOR, "[data-testid=reader-next]").click()
                wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=verse-view][data-window='6-10']"))
                driver.find_element(By.CSS_SELECTOR, "[data-testid=reader-previous]").click()
                wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=verse-view][data-window='1-5']"))
            wait.until(lambda d: len(d.execute_script("return window.__kiravNextMs || []")) >= 4)
            steps = driver.execute_script("return window.__kiravNextMs || []")
            print(f"desktop reader: ok; next window on screen ms: median {statistics.median(steps):.1f}, "
                  f"max {max(steps):.1f} ({len(steps)} steps); screenshot {shot}")
        finally:
            driver.quit()
    finally:
        for peer in peers:
            peer.terminate()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The report panel in the real desktop window, driven through WebKitWebDriver (inside an X
server), saving through the native dialog:

    desktop-report.py KIRAV_SH OUT_FOLDER SCREENSHOT

Enters a birth, opens Jyotish Report, generates the one-page report, presses Save, types the
destination into the save dialog the shell shows, and checks that the suggested file name was
proposed and that the written file is a whole PDF.
"""
import os
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

SUGGESTED = "Asha-1990-05-01-one-page-kundali.pdf"


def css(driver, selector):
    return driver.find_element(By.CSS_SELECTOR, selector)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, timeout=20, capture_output=True, text=True).stdout


def main():
    binary, folder, screenshot = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, SUGGESTED)
    options = Options()
    options.binary_location = binary
    options.add_argument("--automation")
    options.set_capability("browserName", "kirav-sh")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        driver.set_page_load_timeout(10)
        driver.set_window_size(1280, 800)
        driver.get("kirav://app/jyotish")
        wait = WebDriverWait(driver, 30)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=birth-form-personal]"))
        wait.until(lambda d: css(d, "[data-testid=birth-save]").text == "Calculate birth chart")
        css(driver, "[data-testid=birth-name]").send_keys("Asha")
        css(driver, "[data-testid=birth-date]").send_keys("1990-05-01")
        css(driver, "[data-testid=birth-time]").send_keys("06:30")
        css(driver, "[data-testid=birth-save]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=birth-facts]"))
        css(driver, "[data-testid=study-report]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=report-kind-one-page]:not(:disabled)"))
        css(driver, "[data-testid=report-kind-one-page]").click()
        css(driver, "[data-testid=report-generate]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=report-filename]"))
        assert css(driver, "[data-testid=report-filename]").text == SUGGESTED
        # The dialog blocks nothing in the page: the click returns and the dialog comes up.
        css(driver, "[data-testid=report-save]").click()
        deadline = time.time() + 15
        dialog = ""
        while time.time() < deadline and not dialog:
            try:
                dialog = xdotool("search", "--onlyvisible", "--name", "Save").split()[0]
            except (subprocess.CalledProcessError, IndexError):
                time.sleep(0.3)
        assert dialog, "no save dialog appeared"
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", "-crop", "1280x800+0+0", "+repage", screenshot], check=True, timeout=20)
        xdotool("windowfocus", dialog)  # no window manager here: focus, not activate
        # The name field holds the proposed name; a whole path there chooses the folder too.
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "5", target)
        xdotool("key", "Return")
        deadline = time.time() + 15
        while time.time() < deadline and not os.path.exists(target):
            time.sleep(0.2)
        assert os.path.exists(target), f"{target} was not written"
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=report-save]:not(:disabled)"))
        with open(target, "rb") as f:
            data = f.read()
        assert data.startswith(b"%PDF-") and b"%%EOF" in data[-1024:], "not a whole PDF"
        subprocess.run(["qpdf", "--check", target], check=True, timeout=30, capture_output=True)
        errors = driver.find_elements(By.CSS_SELECTOR, "[data-testid=report-error]")
        assert not errors, errors[0].text
        leftovers = [n for n in os.listdir(folder) if n.startswith(".tmp")]
        assert not leftovers, leftovers
        print(f"desktop report: ok; saved {target} ({len(data)} bytes) through the native dialog; {screenshot}")
    finally:
        driver.quit()


if __name__ == "__main__":
    main()

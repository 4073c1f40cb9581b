#!/usr/bin/env python3
"""The Labs workspace in the real desktop window, driven through WebKitWebDriver (inside an X
server):

    desktop-labs.py KIRAV_SH SCREENSHOT

Opens "/?view=labs" in the window as a new user, waits for the restored example, types a
Harvard-Kyoto sloka, waits until the scheme is detected and its metre shown, and keeps a
screenshot.
"""
import subprocess
import sys

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

SLOKA = "karmaNy evAdhikAras te mA phaleSu kadAcana | mA karmaphalahetur bhUr mA te saGgo 'stv akarmaNi ||"


def main():
    binary, shot = sys.argv[1], sys.argv[2]
    options = Options()
    options.binary_location = binary
    options.add_argument("--automation")
    options.set_capability("browserName", "kirav-sh")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        driver.set_page_load_timeout(10)
        driver.set_window_size(1280, 800)
        driver.get("kirav://app/?view=labs")
        wait = WebDriverWait(driver, 20)
        wait.until(lambda d: any("example" in e.text.lower()
                                 for e in d.find_elements(By.CSS_SELECTOR, "[data-testid=labs-history-entry]")))
        box = driver.find_element(By.CSS_SELECTOR, "[data-testid=labs-input]")
        box.clear()
        box.send_keys(SLOKA)
        wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "[data-testid=labs-scheme]").get_attribute("value")
                   == "HarvardKyoto")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=labs-metre]"))
        metre = driver.find_elements(By.CSS_SELECTOR, "[data-testid=labs-metre]")[0].text
        subprocess.run(["import", "-window", "root", "-crop", "1280x800+0+0", "+repage", shot], check=True, timeout=20)
        print(f"desktop labs: ok; metre shown: {metre.splitlines()[0] if metre else '?'}; screenshot {shot}")
    finally:
        driver.quit()


if __name__ == "__main__":
    main()

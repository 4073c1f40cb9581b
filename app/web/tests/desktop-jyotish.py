#!/usr/bin/env python3
"""The Jyotish workspace's first screens in the real desktop window, driven through
WebKitWebDriver (inside an X server):

    desktop-jyotish.py KIRAV_SH FIRST_SCREENSHOT CHART_SCREENSHOT DASHA_SCREENSHOT

Opens the workspace with an empty device store, keeps the birth details form as a new user
first sees it, enters a birth at the default birthplace, waits for the birth facts and both
diagrams of the D1 chart, keeps that screen, then chooses D9, opens the dasha view and keeps
it, and prints the times measured in the page from the save and from the chart choice to the
chart on screen.
"""
import subprocess
import sys

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait
from selenium.webdriver.webkitgtk.options import Options


def shoot(path):
    # The X server's own picture of the screen: WebKit's snapshot through WebDriver waits on this
    # screen for a paint that does not come.
    subprocess.run(["import", "-window", "root", "-crop", "1280x800+0+0", "+repage", path], check=True, timeout=20)


def css(driver, selector):
    return driver.find_element(By.CSS_SELECTOR, selector)


def main():
    binary, first, chart, dasha = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    options = Options()
    options.binary_location = binary
    options.add_argument("--automation")
    options.set_capability("browserName", "kirav-sh")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        driver.set_page_load_timeout(10)
        driver.set_window_size(1280, 800)
        driver.get("kirav://app/jyotish")
        wait = WebDriverWait(driver, 20)
        try:
            wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-testid=birth-form-personal]"))
        except Exception:
            print(driver.execute_script("return document.body.innerText"), file=sys.stderr, flush=True)
            raise
        wait.until(lambda d: css(d, "[data-testid=birth-save]").text == "Calculate birth chart")
        name = css(driver, "[data-testid=birth-name]")
        assert name.get_attribute("placeholder") == "What should we call you?", name.get_attribute("placeholder")
        place = css(driver, "[data-testid=birthplace-selected]").text
        assert place.startswith("Ujjain, Madhya Pradesh, India"), place
        shoot(first)
        name.send_keys("Asha")
        css(driver, "[data-testid=birth-date]").send_keys("1990-05-01")
        css(driver, "[data-testid=birth-time]").send_keys("06:30")
        css(driver, "[data-testid=birth-save]").click()
        for style in ("north-indian", "south-indian"):
            wait.until(lambda d, s=style: d.find_elements(By.CSS_SELECTOR, f'[data-testid={s}][data-chart="D1"]'))
        facts = css(driver, "[data-testid=birth-facts]").text
        assert "Birth date" in facts and "6:30 am" in facts, facts
        shoot(chart)
        Select(css(driver, "[data-testid=chart-choice-personal]")).select_by_value("D9")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '[data-testid=north-indian][data-chart="D9"]'))
        wait.until(lambda d: d.execute_script("return (window.__kiravJyotishMs || []).length") >= 2)
        measured = driver.execute_script("return window.__kiravJyotishMs")
        css(driver, "[data-testid=study-dasha]").click()
        ready = "[data-testid=study-view-dasha][data-phase=ready]"
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, ready))
        rows = css(driver, ready).text
        assert "Mahadasha" in rows, rows
        shoot(dasha)
        times = ", ".join(f"{m['kind']} {m['ms']:.1f}" for m in measured)
        print(f"desktop jyotish: ok; screenshots {first}, {chart}, {dasha}; to chart on screen ms: {times}")
    finally:
        driver.quit()


if __name__ == "__main__":
    main()

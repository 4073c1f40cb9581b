import { render } from "preact";
import { App } from "./app";
import { canReachCore } from "./bridge";
import { NoToken } from "./no-token";
import "./styles.css";

const root = document.getElementById("root");
if (root) render(canReachCore() ? <App /> : <NoToken />, root);

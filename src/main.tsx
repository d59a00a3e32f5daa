import './app/styleNonce';
import './styles/index.css';
import './styles/fonts.css';
import { boot } from './app/boot';
import { startApp } from './app/startApp';

void startApp({ boot, loadRoot: () => import('./app/AppRoot'), container: document.getElementById('root')! });

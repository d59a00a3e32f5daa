// The page's reactions to its address and its tabs: the media and canvas routes, the
// one-shot `tab` and `prompt` requests, tools that open in the manage pane, and the
// pane closing when another preview tab is chosen.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { sessionStore, StorageKeyFor } from '../../lib/storage';
import { useStudioChat, useStudioGame } from '../StudioProvider';
import { useStudioLayout } from './layoutState';
import { withoutKeys } from './manageHistory';
import { readTabParam, routeLock, tabForRoute, toolSection, type PreviewTab } from './previewTabs';
import type { StudioManage } from './useStudioManage';

const PROMPT_FIRST_WAIT_MS = 150;
const PROMPT_STEP_MS = 125;
const PROMPT_TRIES = 40;

export function useStudioRouteEffects(manage: StudioManage, phone: boolean) {
  const location = useLocation();
  const navigate = useNavigate();
  const layout = useStudioLayout();
  const { currentGame } = useStudioGame();
  const { fillPrompt } = useStudioChat();
  const { previewTab, setPreviewTab } = layout;
  const lock = routeLock(location.pathname);
  const godot = currentGame?.engine_kind === 'godot';
  const loaded = currentGame !== null;

  // Media and canvas routes lock the preview to their tool.
  useEffect(() => {
    const next = tabForRoute(previewTab, lock);
    if (next !== previewTab) setPreviewTab(next);
  }, [lock, previewTab, setPreviewTab]);

  // The one-shot `tab` request.
  const tabParam = new URLSearchParams(location.search).get('tab');
  useEffect(() => {
    if (tabParam === null || !loaded) return;
    const request = readTabParam(tabParam, { phone, godot });
    if (request.kind === 'chat') layout.setPhoneTab('chat');
    if (request.kind === 'preview') {
      setPreviewTab(request.tab);
      if (phone) layout.setPhoneTab('preview');
    }
    navigate(
      { pathname: location.pathname, search: withoutKeys(location.search, ['tab']), hash: location.hash },
      { replace: true, state: location.state },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tabParam, loaded]);

  // Tools open in the manage pane; any other tab closes it.
  const previous = useRef<PreviewTab>(previewTab);
  const redirected = useRef(false);
  useEffect(() => {
    const before = previous.current;
    previous.current = previewTab;
    const section = toolSection(previewTab, phone);
    if (section) {
      redirected.current = true;
      setPreviewTab('game');
      manage.open(section);
      return;
    }
    if (before === previewTab) return;
    if (redirected.current) {
      redirected.current = false;
      return;
    }
    if (manage.section !== null) manage.close();
    if (layout.phoneManageOpen) layout.setPhoneManageOpen(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [previewTab]);

  // The prompt hand-off from the address, once per game and query.
  const handled = useRef<string | null>(null);
  useEffect(() => {
    const params = new URLSearchParams(location.search);
    const prompt = params.get('prompt');
    const mark = `${currentGame?.id}:${location.search}`;
    if (prompt === null || !currentGame || handled.current === mark) return;
    handled.current = mark;
    const insight = params.get('insight');
    let tries = 0;
    let timer: ReturnType<typeof setTimeout>;
    const attempt = () => {
      const fill = fillPrompt.current;
      if (!fill && tries++ < PROMPT_TRIES) {
        timer = setTimeout(attempt, PROMPT_STEP_MS);
        return;
      }
      fill?.(prompt);
      if (insight && /^[0-9]+$/.test(insight))
        sessionStore.setJson(StorageKeyFor.pendingInsight(currentGame.id), { id: Number(insight), at: Date.now() });
      navigate(
        { pathname: location.pathname, search: withoutKeys(location.search, ['prompt', 'insight']), hash: location.hash },
        { replace: true, state: location.state },
      );
    };
    timer = setTimeout(attempt, PROMPT_FIRST_WAIT_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentGame?.id, location.search]);
}

// The studio page's own view state: the preview tab, the phone tab, the collapsed chat,
// the phone manage overlay, the full-screen player and the preview's refresh key.
import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import type { PhoneTab, PreviewTab } from './previewTabs';

export interface StudioLayoutState {
  previewTab: PreviewTab;
  setPreviewTab: (tab: PreviewTab) => void;
  phoneTab: PhoneTab;
  setPhoneTab: (tab: PhoneTab) => void;
  chatCollapsed: boolean;
  setChatCollapsed: (collapsed: boolean) => void;
  phoneManageOpen: boolean;
  setPhoneManageOpen: (open: boolean) => void;
  playerOpen: boolean;
  setPlayerOpen: (open: boolean) => void;
  refreshKey: number;
  bumpRefresh: () => void;
  /** True while the split or a drawer is being dragged: the game frame takes no pointer input. */
  resizing: boolean;
  setResizing: (on: boolean) => void;
}

const LayoutContext = createContext<StudioLayoutState | null>(null);

export function StudioLayoutProvider({ children, initialTab = 'game' }: { children: ReactNode; initialTab?: PreviewTab }) {
  const [previewTab, setPreviewTab] = useState<PreviewTab>(initialTab);
  const [phoneTab, setPhoneTab] = useState<PhoneTab>('chat');
  const [chatCollapsed, setChatCollapsed] = useState(false);
  const [phoneManageOpen, setPhoneManageOpen] = useState(false);
  const [playerOpen, setPlayerOpen] = useState(false);
  const [refreshKey, setRefreshKey] = useState(0);
  const [resizing, setResizing] = useState(false);
  const value = useMemo<StudioLayoutState>(
    () => ({
      previewTab,
      setPreviewTab,
      phoneTab,
      setPhoneTab,
      chatCollapsed,
      setChatCollapsed,
      phoneManageOpen,
      setPhoneManageOpen,
      playerOpen,
      setPlayerOpen,
      refreshKey,
      bumpRefresh: () => setRefreshKey((k) => k + 1),
      resizing,
      setResizing,
    }),
    [previewTab, phoneTab, chatCollapsed, phoneManageOpen, playerOpen, refreshKey, resizing],
  );
  return <LayoutContext.Provider value={value}>{children}</LayoutContext.Provider>;
}

export function useStudioLayout(): StudioLayoutState {
  const value = useContext(LayoutContext);
  if (!value) throw new Error('useStudioLayout must be used within StudioLayoutProvider');
  return value;
}
